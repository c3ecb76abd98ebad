import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import Tollgard.Theme

// Transparent background; the hairline underneath is the field's own edge so
// an empty field can be found on a card. Disabled changes the typed text
// only, the hint keeps its colour.
T.TextField {
    id: control

    implicitWidth: Math.max(44, implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding,
                            placeholder.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(44, implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding,
                             placeholder.implicitHeight + topPadding + bottomPadding)
    padding: 8
    leftPadding: 4
    rightPadding: 4
    font.family: Theme.primaryFont
    font.pixelSize: 14
    color: enabled ? Theme.text : Theme.disabled
    placeholderTextColor: Theme.placeholder
    selectionColor: Theme.accent
    selectedTextColor: ThemePalette.white
    verticalAlignment: TextInput.AlignVCenter

    PlaceholderText {
        id: placeholder
        x: control.leftPadding
        y: control.topPadding
        width: control.width - (control.leftPadding + control.rightPadding)
        height: control.height - (control.topPadding + control.bottomPadding)
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        visible: !control.length && !control.preeditText && (!control.activeFocus || control.horizontalAlignment !== Qt.AlignHCenter)
        elide: Text.ElideRight
        renderType: control.renderType
    }

    background: Item {
        implicitWidth: 200
        implicitHeight: 44

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: control.activeFocus ? 2 : 1
            color: control.activeFocus ? Theme.accent : Theme.cardStroke
        }
    }
}
