import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import Tollgard.Theme

// An outlined field; the outline turns into a thicker accent line while the
// editor has focus (its focus mark, also from the keyboard).
T.TextArea {
    id: control

    implicitWidth: Math.max(Theme.touchSize, contentWidth + leftPadding + rightPadding,
                            implicitBackgroundWidth + leftInset + rightInset,
                            placeholder.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(Theme.touchSize, contentHeight + topPadding + bottomPadding,
                             implicitBackgroundHeight + topInset + bottomInset,
                             placeholder.implicitHeight + topPadding + bottomPadding)
    padding: Theme.spacingSmall
    font.family: Theme.primaryFont
    font.pixelSize: Theme.fontSizeBody
    color: enabled ? Theme.text : Theme.disabled
    placeholderTextColor: Theme.placeholder
    selectionColor: Theme.accent
    // A screen reader names a field by the caption above it unless the page
    // names it; never by its hint.
    Accessible.name: AccessibleNames.fieldName(control, "")
    selectedTextColor: ThemePalette.white
    textFormat: TextEdit.PlainText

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

    background: Rectangle {
        color: "transparent"
        radius: Theme.radiusMedium
        border.width: control.activeFocus ? Theme.focusWidth : Theme.strokeWidth
        border.color: control.activeFocus ? Theme.accent : Theme.cardStroke
    }
}
