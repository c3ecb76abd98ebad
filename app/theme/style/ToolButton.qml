import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import Tollgard.Theme

// The image button: an icon (an icon-font glyph as text, or an icon source)
// on no background, faded to half while disabled.
T.ToolButton {
    id: control

    // Pages may colour the glyph themselves.
    property color textColor: Theme.accent

    implicitWidth: Math.max(Theme.touchSize, implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(Theme.touchSize, implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: Theme.spacingSmall
    spacing: Theme.spacingSmall
    opacity: enabled ? 1 : 0.5
    font.family: Theme.iconFont
    font.pixelSize: Theme.iconSizeLarge
    icon.width: Theme.iconSizeLarge
    icon.height: Theme.iconSizeLarge
    icon.color: textColor

    // Enter and Return press it as Space does (see Button).
    Keys.onReturnPressed: event => control.pressByKey(event)
    Keys.onEnterPressed: event => control.pressByKey(event)
    function pressByKey(event) {
        if (event.isAutoRepeat)
            return
        if (control.checkable)
            control.toggle()
        control.clicked()
    }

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
        implicitWidth: Theme.touchSize
        implicitHeight: Theme.touchSize

        FocusRing {
            shown: control.visualFocus
            focused: control.activeFocus
            shapeRadius: Theme.radiusMedium
            anchors.margins: 0
        }
    }
}
