import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import Tollgard.Theme

T.Button {
    id: control

    implicitWidth: Math.max(44, implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(44, implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 14
    rightPadding: 14
    topPadding: 10
    bottomPadding: 10
    spacing: 6
    font.family: Theme.primaryFont
    font.pixelSize: 14
    icon.width: 18
    icon.height: 18
    icon.color: textColor

    // Pages may colour the text themselves (a destructive action, say).
    property color textColor: enabled
                              ? (Theme.isDark ? ThemePalette.accentDarkText : ThemePalette.white)
                              : (Theme.isDark ? ThemePalette.grey2 : ThemePalette.grey8)

    // Pressed and hovered keep the normal look; only disabled changes it.
    contentItem: IconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: control.textColor
    }

    background: Rectangle {
        implicitWidth: 44
        implicitHeight: 44
        radius: 8
        border.width: 0
        color: control.enabled ? Theme.accent : (Theme.isDark ? ThemePalette.grey6 : ThemePalette.grey2)
    }
}
