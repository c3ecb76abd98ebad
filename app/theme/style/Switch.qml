import QtQuick
import QtQuick.Templates as T
import Tollgard.Theme

// A disabled switch shows the disabled colours whatever its position; an
// enabled one the on or off colours.
T.Switch {
    id: control

    // Working on what it switched: the switch looks disabled and takes no
    // toggle, yet keeps the focus (and its mark), as a busy Button does. A
    // switch that disables itself instead drops the focus.
    property bool busy: false
    readonly property bool available: enabled && !busy

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: Theme.spacingSmall
    spacing: Theme.spacingSmall
    font.family: Theme.primaryFont
    font.pixelSize: Theme.fontSizeBody
    // Named by its text, else by the caption beside it.
    Accessible.name: text.length > 0 ? text : AccessibleNames.fieldName(control, "")

    Keys.onSpacePressed: event => event.accepted = control.busy
    Keys.onReleased: event => event.accepted = control.busy && event.key === Qt.Key_Space

    // While busy, presses and drags of a pointer stop here, above the switch's own.
    MouseArea {
        parent: control
        anchors.fill: parent
        z: 1
        enabled: control.busy
        acceptedButtons: Qt.AllButtons
    }

    indicator: Rectangle {
        id: track
        // The thumb sits in the track with a small inset all round.
        readonly property int inset: Theme.spacingXXSmall
        implicitWidth: 2 * implicitHeight - Theme.spacingSmall
        implicitHeight: Theme.indicatorSize + Theme.spacingSmall
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        // The track's own off colour is the platform's; these greys match the
        // rest of the palette.
        color: !control.available ? (control.checked ? ThemePalette.grey6 : (Theme.isDark ? ThemePalette.grey7 : ThemePalette.grey1))
             : control.checked ? Theme.accent
             : (Theme.isDark ? ThemePalette.grey6 : ThemePalette.grey2)

        Rectangle {
            width: track.height - 2 * track.inset
            height: width
            radius: width / 2
            y: track.inset
            x: Math.max(track.inset, Math.min(track.width - width - track.inset,
                                              control.visualPosition * track.width - width / 2))
            color: !control.available ? ThemePalette.grey5 : control.checked ? ThemePalette.white : ThemePalette.grey4

            Behavior on x {
                enabled: !control.down
                NumberAnimation { duration: 120 }
            }
        }

        FocusRing {
            shown: control.visualFocus
            focused: control.activeFocus
            shapeRadius: parent.radius
        }
    }

    contentItem: Text {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        font: control.font
        color: control.available ? Theme.text : Theme.disabled
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
}
