import QtQuick
import QtQuick.Templates as T
import Tollgard.Theme

// A menu's entry: the picker list's look, the accent fill under the entry
// the pointer or the keyboard is on.
T.MenuItem {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(Theme.touchSize, implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: Theme.spacingMedium
    font.family: Theme.primaryFont
    font.pixelSize: Theme.fontSizeBody

    contentItem: Text {
        text: control.text
        font: control.font
        color: !control.enabled ? Theme.disabled : control.highlighted ? ThemePalette.white : Theme.textPrimary
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }

    background: Rectangle {
        implicitWidth: Theme.fieldWidth
        implicitHeight: Theme.touchSize
        color: control.highlighted ? Theme.accent : "transparent"
        radius: Theme.radiusMedium
    }
}
