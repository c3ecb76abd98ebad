import QtQuick
import QtQuick.Templates as T
import Tollgard.Theme

T.ProgressBar {
    id: control

    // Pages may colour a bar themselves; the style's colour is the default.
    property color progressColor: enabled ? Theme.indicator : Theme.disabled

    readonly property int thickness: Theme.spacingXSmall + Theme.spacingXXSmall

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    contentItem: Item {
        implicitWidth: Theme.fieldWidth
        implicitHeight: control.thickness

        Rectangle {
            width: control.indeterminate ? parent.width * 0.3 : control.visualPosition * parent.width
            height: parent.height
            radius: height / 2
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
        implicitWidth: Theme.fieldWidth
        implicitHeight: control.thickness
        y: (control.height - height) / 2
        height: control.thickness
        radius: height / 2
        color: Theme.cardStroke
    }
}
