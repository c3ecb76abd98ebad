import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import Tollgard.Theme

T.TextArea {
    id: control

    implicitWidth: Math.max(44, contentWidth + leftPadding + rightPadding,
                            implicitBackgroundWidth + leftInset + rightInset,
                            placeholder.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(44, contentHeight + topPadding + bottomPadding,
                             implicitBackgroundHeight + topInset + bottomInset,
                             placeholder.implicitHeight + topPadding + bottomPadding)
    padding: 8
    font.family: Theme.primaryFont
    font.pixelSize: 14
    color: enabled ? Theme.text : Theme.disabled
    placeholderTextColor: Theme.placeholder
    selectionColor: Theme.accent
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
        radius: 6
        border.width: 1
        border.color: control.activeFocus ? Theme.accent : Theme.cardStroke
    }
}
