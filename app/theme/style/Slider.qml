import QtQuick
import QtQuick.Templates as T
import Tollgard.Theme

// The track from the start to the thumb takes the accent pair, the rest of
// the track the grey pair; a disabled slider is one colour throughout.
T.Slider {
    id: control

    readonly property color valueTrackColor: enabled ? Theme.indicator : Theme.disabled
    readonly property color restTrackColor: enabled ? (Theme.isDark ? ThemePalette.grey6 : ThemePalette.grey2) : Theme.disabled
    readonly property color thumbColor: enabled ? Theme.indicator : Theme.disabled
    readonly property int thickness: Theme.spacingXSmall

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitHandleWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitHandleHeight + topPadding + bottomPadding,
                             Theme.touchSize)
    padding: Theme.spacingSmall

    handle: Rectangle {
        x: control.leftPadding + (control.horizontal ? control.visualPosition * (control.availableWidth - width)
                                                     : (control.availableWidth - width) / 2)
        y: control.topPadding + (control.horizontal ? (control.availableHeight - height) / 2
                                                    : control.visualPosition * (control.availableHeight - height))
        implicitWidth: Theme.indicatorSize
        implicitHeight: Theme.indicatorSize
        radius: width / 2
        color: control.thumbColor

        FocusRing {
            shown: control.visualFocus
            focused: control.activeFocus
            shapeRadius: parent.radius
        }
    }

    background: Item {
        x: control.leftPadding + (control.horizontal ? 0 : (control.availableWidth - width) / 2)
        y: control.topPadding + (control.horizontal ? (control.availableHeight - height) / 2 : 0)
        implicitWidth: control.horizontal ? Theme.fieldWidth : control.thickness
        implicitHeight: control.horizontal ? control.thickness : Theme.fieldWidth
        width: control.horizontal ? control.availableWidth : implicitWidth
        height: control.horizontal ? implicitHeight : control.availableHeight

        Rectangle {
            anchors.fill: parent
            radius: control.thickness / 2
            color: control.restTrackColor
        }
        Rectangle {
            width: control.horizontal ? control.position * parent.width : parent.width
            height: control.horizontal ? parent.height : control.position * parent.height
            y: control.horizontal ? 0 : parent.height - height
            radius: control.thickness / 2
            color: control.valueTrackColor
        }
    }
}
