import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard.Theme

// Shows a time of day and lets the user pick another on two wheels. By
// keyboard: Enter or Space opens the wheels, Up and Down move a minute.
Control {
    id: control

    property int hours: 0
    property int minutes: 0
    property string format: Qt.locale().timeFormat(Locale.ShortFormat).replace(/[.:]ss/, "")
    readonly property color textColor: enabled ? Theme.pickerText : Theme.disabled
    readonly property alias popup: popup

    signal timeSelected(int hours, int minutes)

    function choose(h, m) {
        const total = ((h * 60 + m) % 1440 + 1440) % 1440
        hours = Math.floor(total / 60)
        minutes = total % 60
        timeSelected(hours, minutes)
    }
    function openWheels() {
        if (!enabled)
            return
        hourWheel.currentIndex = hours
        minuteWheel.currentIndex = minutes
        popup.open()
    }

    focusPolicy: Qt.StrongFocus
    font.family: Theme.primaryFont
    font.pixelSize: Theme.fontSizeBody
    padding: Theme.spacingSmall
    leftPadding: Theme.spacingMedium
    rightPadding: Theme.spacingMedium
    implicitWidth: Math.max(Theme.touchSize, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(Theme.touchSize, implicitContentHeight + topPadding + bottomPadding)

    Keys.onPressed: event => {
        switch (event.key) {
        case Qt.Key_Return: case Qt.Key_Enter: case Qt.Key_Space:
            openWheels(); break
        case Qt.Key_Up: choose(hours, minutes + 1); break
        case Qt.Key_Down: choose(hours, minutes - 1); break
        default: return
        }
        event.accepted = true
    }

    contentItem: Text {
        objectName: "timePickerText"
        text: Qt.formatTime(new Date(2000, 0, 1, control.hours, control.minutes), control.format)
        font: control.font
        color: control.textColor
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        color: "transparent"
        radius: Theme.radiusMedium
        border.width: Theme.strokeWidth
        border.color: control.activeFocus ? Theme.accent : Theme.cardStroke

        FocusRing {
            shown: control.visualFocus
            focused: control.activeFocus
            shapeRadius: parent.radius
        }
    }

    TapHandler {
        onTapped: control.openWheels()
    }

    component Wheel: Tumbler {
        id: wheel
        visibleItemCount: 5
        implicitWidth: Theme.touchSize
        delegate: Component {
            Text {
                required property int index
                text: String(index).padStart(2, "0")
                font.family: Theme.primaryFont
                font.pixelSize: Theme.fontSizeBody
                color: Theme.pickerText
                opacity: 1 - Math.abs(Tumbler.displacement) / (wheel.visibleItemCount / 2)
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    Popup {
        id: popup
        y: control.height + Theme.spacingXSmall
        padding: Theme.spacingSmall
        onClosed: control.choose(hourWheel.currentIndex, minuteWheel.currentIndex)

        background: Rectangle {
            color: Theme.cardBackground
            radius: Theme.radiusMedium
            border.width: Theme.strokeWidth
            border.color: Theme.cardStroke
        }

        contentItem: RowLayout {
            Wheel {
                id: hourWheel
                objectName: "timePickerHours"
                model: 24
                focus: true
            }
            Label { text: ":" }
            Wheel {
                id: minuteWheel
                objectName: "timePickerMinutes"
                model: 60
            }
        }
    }
}
