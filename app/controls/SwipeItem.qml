import QtQuick
import QtQuick.Templates as T
import Tollgard.Theme

// An action a list row reveals when it is swiped aside (place it in a
// SwipeDelegate's swipe.left or swipe.right). Its background is its own.
T.AbstractButton {
    id: control

    property color backgroundColor: Theme.isDark ? ThemePalette.black : ThemePalette.white
    property color textColor: Theme.textPrimary

    implicitWidth: Math.max(Theme.touchSize, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(Theme.touchSize, implicitContentHeight + topPadding + bottomPadding)
    padding: Theme.spacingSmall
    font.family: Theme.primaryFont
    font.pixelSize: Theme.fontSizeBody

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.textColor
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        color: control.backgroundColor

        FocusRing {
            shown: control.visualFocus
            focused: control.activeFocus
        }
    }
}
