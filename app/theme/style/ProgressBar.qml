import QtQuick
import QtQuick.Templates as T
import Tollgard.Theme

T.ProgressBar {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    // Pages may colour a bar themselves; the style's colour is the default.
    property color progressColor: enabled ? Theme.indicator : Theme.disabled

    contentItem: Item {
        implicitWidth: 200
        implicitHeight: 6

        Rectangle {
            width: control.indeterminate ? parent.width * 0.3 : control.visualPosition * parent.width
            height: parent.height
            radius: 3
            color: control.progressColor

            XAnimator on x {
                running: control.indeterminate && control.visible
                from: 0
                to: control.availableWidth * 0.7
                duration: 900
                loops: Animation.Infinite
            }
        }
    }

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 6
        y: (control.height - height) / 2
        height: 6
        radius: 3
        color: Theme.cardStroke
    }
}
