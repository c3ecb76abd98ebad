import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Controls
import Tollgard.Theme

// The stored identities of a transfer page, with the button that adds one
// without leaving the page, and the hint when none is stored.
ColumnLayout {
    id: picker

    required property FileTransferViewModel viewModel
    property bool showHint: true

    Layout.fillWidth: true
    spacing: Theme.spacingXSmall

    Caption { text: Strings.text("files.identity") }
    RowLayout {
        Layout.fillWidth: true
        spacing: Theme.spacingSmall
        ComboBox {
            objectName: "identityPicker"
            Layout.fillWidth: true
            model: picker.viewModel.identityNames
            currentIndex: picker.viewModel.identityIndex
            displayText: currentIndex < 0 ? Strings.text("files.identityNone") : currentText
            onActivated: (index) => picker.viewModel.identityIndex = index
        }
        Button {
            objectName: "addIdentityButton"
            text: Strings.text("files.addIdentity")
            flat: true
            onClicked: picker.viewModel.addIdentity()
        }
    }
    Label {
        objectName: "noIdentitiesLabel"
        Layout.fillWidth: true
        visible: picker.showHint && picker.viewModel.noIdentitiesVisible
        text: Strings.text("files.noIdentities")
        wrapMode: Text.Wrap
        font.pixelSize: Theme.fontSizeCaption
        color: Theme.toneColor(Tone.Warning, Theme.isDark)
    }
}
