import QtQuick
import QtQuick.Templates as T
import Tollgard.Theme

// AccentLight / White in both states: the busy indicator has no disabled look.
T.BusyIndicator {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: Theme.spacingSmall

    // A container that shows its own indicator (the refresh view) gives it
    // its colour here; every other indicator keeps the style's.
    property color color: Theme.indicator

    contentItem: Item {
        id: spinner
        implicitWidth: Theme.spacingXXLarge
        implicitHeight: Theme.spacingXXLarge
        opacity: control.running ? 1 : 0
        visible: opacity > 0

        Behavior on opacity { OpacityAnimator { duration: 250 } }

        RotationAnimator on rotation {
            running: control.visible && control.running
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
        }

        Repeater {
            model: 8
            Rectangle {
                required property int index
                readonly property real angle: index * Math.PI / 4
                width: spinner.width / 6
                height: width
                radius: width / 2
                x: spinner.width / 2 - width / 2 + Math.cos(angle) * (spinner.width / 2 - width / 2)
                y: spinner.height / 2 - height / 2 + Math.sin(angle) * (spinner.height / 2 - height / 2)
                color: control.color
                opacity: 0.25 + 0.75 * index / 7
            }
        }
    }
}
