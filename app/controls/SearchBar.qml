import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard.Theme
import Tollgard.Localization

// A query field with a search glyph and a button that clears it. Enter
// raises searchButtonPressed; Escape clears a query first and is the page's
// once the field is empty.
FocusScope {
    id: control

    property alias text: field.text
    property alias placeholderText: field.placeholderText
    readonly property color textColor: enabled ? Theme.pickerText : Theme.disabled
    readonly property color placeholderColor: enabled ? ThemePalette.grey5 : Theme.disabled
    readonly property color cancelButtonColor: ThemePalette.grey5
    readonly property alias field: field

    signal searchButtonPressed()

    implicitWidth: Math.max(Theme.touchSize, Theme.fieldWidth)
    implicitHeight: Math.max(Theme.touchSize, row.implicitHeight)

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        radius: Theme.radiusMedium
        border.width: Theme.strokeWidth
        border.color: field.activeFocus ? Theme.accent : Theme.cardStroke
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingSmall
        spacing: 0

        Text {
            text: Icons.search
            font.family: Theme.iconFont
            font.pixelSize: Theme.iconSizeSmall
            color: control.placeholderColor
        }

        TextField {
            id: field
            objectName: "searchBarField"
            Accessible.name: Strings.text("search.title")
            Layout.fillWidth: true
            focus: true
            color: control.textColor
            placeholderTextColor: control.placeholderColor
            background: null
            onAccepted: control.searchButtonPressed()
            Keys.onEscapePressed: event => {
                if (text.length > 0) {
                    clear()
                    event.accepted = true
                } else {
                    event.accepted = false
                }
            }
        }

        ToolButton {
            objectName: "searchBarCancel"
            visible: field.text.length > 0
            text: Icons.close
            textColor: control.cancelButtonColor
            font.pixelSize: Theme.iconSizeSmall
            focusPolicy: Qt.NoFocus
            Accessible.name: Strings.text("common.clear")
            onClicked: field.clear()
        }
    }
}
