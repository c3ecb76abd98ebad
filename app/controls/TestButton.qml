import QtQuick
import QtQuick.Controls
import Tollgard.Theme
import Tollgard.Localization

// Starts a connection test: a busy mark beside its title while the test
// runs, and no second test meanwhile (the button keeps the focus: busy).
Button {
    id: control

    text: Strings.text("common.test")

    contentItem: Row {
        spacing: control.spacing

        BusyIndicator {
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.iconSizeSmall
            height: Theme.iconSizeSmall
            padding: 0
            running: control.busy
            visible: control.busy
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.textColor
            textFormat: Text.PlainText
        }
    }
}
