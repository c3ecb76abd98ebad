import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import Tollgard.Theme

// Transparent background; the hairline underneath is the field's own edge so
// an empty field can be found on a card, and turns into a thicker accent line
// while the field has focus (its focus mark, also from the keyboard).
// Disabled changes the typed text only, the hint keeps its colour.
T.TextField {
    id: control

    implicitWidth: Math.max(Theme.touchSize, implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding,
                            placeholder.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(Theme.touchSize, implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding,
                             placeholder.implicitHeight + topPadding + bottomPadding)
    padding: Theme.spacingSmall
    leftPadding: Theme.spacingXSmall
    rightPadding: Theme.spacingXSmall
    font.family: Theme.primaryFont
    font.pixelSize: Theme.fontSizeBody
    color: enabled ? Theme.text : Theme.disabled
    placeholderTextColor: Theme.placeholder
    selectionColor: Theme.accent
    // A screen reader names a field by the caption above it unless the page
    // names it. Never by its hint: "Host name or IP address" or "e.g. 8000-8100"
    // says what to type, not what the field is.
    Accessible.name: AccessibleNames.fieldName(control, "")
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
        implicitWidth: Theme.fieldWidth
        implicitHeight: Theme.touchSize

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: control.activeFocus ? Theme.focusWidth : Theme.strokeWidth
            color: control.activeFocus ? Theme.accent : Theme.cardStroke
        }
    }
}
