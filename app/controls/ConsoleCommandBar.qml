import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard.Theme

// The line above a console: its status ("Connecting…", why it failed) and
// its commands, given as the bar's children. The status sits beside the
// commands while it has at least a field's width there; in a narrow window
// (or beside long German captions) it takes a line of its own above them,
// where squeezed beside them it would be drawn under the buttons unread.
ColumnLayout {
    id: bar

    property string statusText
    // A Theme::Tone value (Tone.Success, ...).
    property int statusTone: Tone.None
    default property alias commands: commandRow.data

    readonly property bool statusShown: statusText.length > 0
    // Reckoned from the commands alone and the width the bar's parent has
    // (not the width the layout gives the bar: a change made while a layout
    // places its items waits for the next change of size), so that where the
    // status goes never depends on where it went.
    readonly property real widthGiven: parent ? parent.width - Layout.leftMargin - Layout.rightMargin : width
    readonly property bool statusAbove: statusShown
        && widthGiven - commandsWidth() - commandRow.spacing < Math.min(beside.implicitWidth, Theme.fieldWidth)

    function commandsWidth() {
        let sum = 0
        for (let i = 0; i < commandRow.children.length; ++i) {
            const child = commandRow.children[i]
            if (child !== beside && child !== spacer && child.visible)
                sum += child.implicitWidth + (sum > 0 ? commandRow.spacing : 0)
        }
        return sum
    }

    component StatusLabel: Label {
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacingXSmall
        Layout.bottomMargin: Theme.spacingXSmall
        text: bar.statusText
        textFormat: Text.PlainText
        color: Theme.toneColor(bar.statusTone, Theme.isDark)
        font.pixelSize: Theme.fontSizeBody
        wrapMode: Text.Wrap
    }

    Layout.fillWidth: true
    Layout.leftMargin: Theme.spacingLarge
    Layout.rightMargin: Theme.spacingLarge
    // The commands keep clear of the title bar and the console below; with
    // the label's own 4 the status sits 10 in.
    Layout.topMargin: Theme.spacingCompact
    Layout.bottomMargin: Theme.spacingCompact
    spacing: 0

    StatusLabel {
        objectName: bar.statusAbove ? "consoleStatus" : ""
        visible: bar.statusAbove
    }
    RowLayout {
        id: commandRow
        Layout.fillWidth: true
        spacing: Theme.spacingSmall

        StatusLabel {
            id: beside
            // Takes what the commands leave, never more.
            Layout.preferredWidth: 0
            objectName: bar.statusAbove ? "" : "consoleStatus"
            visible: bar.statusShown && !bar.statusAbove
        }
        // Keeps the commands at the right while the status is not beside them.
        Item {
            id: spacer
            Layout.fillWidth: true
            visible: !beside.visible
        }
    }
}
