import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard.Theme
import Tollgard.Localization

// Shows a date and lets the user pick another from a month grid. By keyboard:
// Enter or Space opens the grid, the arrows move the date a day or a week.
Control {
    id: control

    property date date: new Date()
    property date minimumDate: new Date(1900, 0, 1)
    property date maximumDate: new Date(2999, 11, 31)
    property string format: Qt.locale().dateFormat(Locale.ShortFormat)
    readonly property color textColor: enabled ? Theme.pickerText : (Theme.isDark ? ThemePalette.grey5 : ThemePalette.grey2)
    readonly property alias popup: popup

    signal dateSelected(date date)

    function choose(day) {
        const picked = new Date(Math.min(Math.max(day.getTime(), minimumDate.getTime()), maximumDate.getTime()))
        date = picked
        dateSelected(picked)
    }
    function moveBy(days) {
        const next = new Date(date.getFullYear(), date.getMonth(), date.getDate() + days)
        choose(next)
    }
    function openGrid() {
        if (!enabled)
            return
        grid.month = date.getMonth()
        grid.year = date.getFullYear()
        popup.open()
    }
    function shiftMonth(step) {
        const first = new Date(grid.year, grid.month + step, 1)
        grid.month = first.getMonth()
        grid.year = first.getFullYear()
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
            openGrid(); break
        case Qt.Key_Left: moveBy(-1); break
        case Qt.Key_Right: moveBy(1); break
        case Qt.Key_Up: moveBy(-7); break
        case Qt.Key_Down: moveBy(7); break
        default: return
        }
        event.accepted = true
    }

    contentItem: Text {
        objectName: "datePickerText"
        text: Qt.formatDate(control.date, control.format)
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
        onTapped: control.openGrid()
    }

    Popup {
        id: popup
        y: control.height + Theme.spacingXSmall
        padding: Theme.spacingSmall
        focus: true

        background: Rectangle {
            color: Theme.cardBackground
            radius: Theme.radiusMedium
            border.width: Theme.strokeWidth
            border.color: Theme.cardStroke
        }

        contentItem: ColumnLayout {
            spacing: Theme.spacingXSmall

            RowLayout {
                Layout.fillWidth: true
                ToolButton {
                    text: Icons.back
                    Accessible.name: Strings.text("common.previousMonth")
                    onClicked: control.shiftMonth(-1)
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: grid.title
                }
                ToolButton {
                    text: Icons.chevronRight
                    Accessible.name: Strings.text("common.nextMonth")
                    onClicked: control.shiftMonth(1)
                }
            }

            DayOfWeekRow {
                Layout.fillWidth: true
                locale: grid.locale
                delegate: Text {
                    required property string shortName
                    text: shortName
                    font.family: Theme.primaryFont
                    font.pixelSize: Theme.fontSizeCaption
                    color: Theme.textSecondary
                    horizontalAlignment: Text.AlignHCenter
                }
            }

            MonthGrid {
                id: grid
                objectName: "datePickerGrid"
                Layout.fillWidth: true
                locale: Qt.locale()
                onClicked: day => {
                    control.choose(day)
                    popup.close()
                }
                delegate: Text {
                    required property var model
                    readonly property bool chosen: model.year === control.date.getFullYear()
                                                   && model.month === control.date.getMonth()
                                                   && model.day === control.date.getDate()
                    text: model.day
                    font.family: Theme.primaryFont
                    font.pixelSize: Theme.fontSizeBody
                    font.bold: chosen
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    opacity: model.month === grid.month ? 1 : 0.4
                    color: chosen ? Theme.accent : Theme.pickerText
                }
            }
        }
    }
}
