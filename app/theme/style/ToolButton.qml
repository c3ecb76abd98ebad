import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import Tollgard.Theme

// The image button: an icon (an icon-font glyph as text, or an icon source)
// on no background, faded to half while disabled.
T.ToolButton {
    id: control

    implicitWidth: Math.max(44, implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(44, implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 6
    spacing: 6
    opacity: enabled ? 1 : 0.5
    font.family: Theme.iconFont
    font.pixelSize: 22
    icon.width: 22
    icon.height: 22
    icon.color: textColor

    // Pages may colour the glyph themselves.
    property color textColor: Theme.accent

    contentItem: IconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: control.textColor
    }

    background: Item {
        implicitWidth: 44
        implicitHeight: 44
    }
}
