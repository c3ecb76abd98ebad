import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

// A host's process list: a heading, five column titles (a tap sorts by the
// column, again turns the order round), a line, and one row per process (a
// tap opens the kill panel, KillProcessOverlay). Hidden while the list's
// last poll failed.
ColumnLayout {
    id: section

    required property ProcessListViewModel list
    property string title: Strings.text("detail.processes.title")
    // The column widths, shared by the titles and the rows (-1 fills).
    readonly property var columns: [50, -1, 70, 50, 60]

    // The row that opened the kill panel last, by a tap or a key: the panel
    // gives the focus back to it (KillProcessOverlay.opener).
    property Item opener: null

    visible: list.visible
    spacing: Theme.spacingSmall

    function openKill(row) {
        section.opener = row
        section.list.openKill(row.index)
    }

    // Sorting by key keeps the focus on the header pressed (the headers are
    // made again with the new sort mark).
    function sortBy(column) {
        section.list.sortBy(column)
        const header = headerCells.itemAt(column)
        if (header)
            header.forceActiveFocus(Qt.TabFocusReason)
    }

    function focusRow(index, reason) {
        const row = processRows.itemAt(index)
        if (row)
            row.forceActiveFocus(reason)
    }

    EmphasisLabel {
        Layout.fillWidth: true
        text: section.title
        font.pixelSize: Theme.fontSizeHeadline
        color: Theme.textPrimary
    }

    RowLayout {
        objectName: "processHeader"
        Layout.fillWidth: true
        spacing: Theme.spacingCompact
        Repeater {
            id: headerCells
            model: section.list.headers
            delegate: Label {
                required property string modelData
                required property int index
                objectName: ["processPidHeaderLabel", "processNameHeaderLabel", "processUserHeaderLabel",
                             "processCpuHeaderLabel", "processMemHeaderLabel"][index]
                Layout.preferredWidth: section.columns[index] > 0 ? section.columns[index] : -1
                Layout.fillWidth: section.columns[index] < 0
                horizontalAlignment: index >= 3 ? Text.AlignRight : Text.AlignLeft
                text: modelData
                font.pixelSize: Theme.fontSizeTiny
                font.bold: index === section.list.sortColumn
                color: Theme.toneColor(Tone.Accent, Theme.isDark)
                Accessible.role: Accessible.ColumnHeader
                activeFocusOnTab: true
                Keys.onReturnPressed: section.sortBy(index)
                Keys.onEnterPressed: section.sortBy(index)
                Keys.onSpacePressed: section.sortBy(index)
                TapHandler { onTapped: section.list.sortBy(index) }
                FocusRing { shown: parent.activeFocus }
            }
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: Theme.strokeWidth
        color: Theme.cardStroke
    }
    Repeater {
        id: processRows
        objectName: "processRowsStack"
        model: section.list.rows
        // A tap, or Enter on a row reached by Tab, opens the kill panel;
        // Up and Down move between the rows.
        delegate: Item {
            id: processRow
            required property int index
            required property string pid
            required property string name
            required property string user
            required property string cpuText
            required property string memText
            Layout.fillWidth: true
            implicitHeight: cells.implicitHeight
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: name
            Keys.onReturnPressed: section.openKill(processRow)
            Keys.onEnterPressed: section.openKill(processRow)
            Keys.onSpacePressed: section.openKill(processRow)
            Keys.onUpPressed: section.focusRow(index - 1, Qt.BacktabFocusReason)
            Keys.onDownPressed: section.focusRow(index + 1, Qt.TabFocusReason)
            TapHandler { onTapped: section.openKill(processRow) }
            FocusRing { focused: processRow.activeFocus }

            RowLayout {
                id: cells
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: Theme.spacingCompact
                Label {
                    Layout.preferredWidth: section.columns[0]
                    text: processRow.pid
                    elide: Text.ElideRight
                    font.pixelSize: Theme.fontSizeCaption
                    color: Theme.textPrimary
                }
                Label {
                    Layout.fillWidth: true
                    text: processRow.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Theme.fontSizeCaption
                    color: Theme.textPrimary
                }
                Label {
                    Layout.preferredWidth: section.columns[2]
                    text: processRow.user
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Theme.fontSizeCaption
                    color: Theme.textSecondary
                }
                Label {
                    Layout.preferredWidth: section.columns[3]
                    horizontalAlignment: Text.AlignRight
                    text: processRow.cpuText
                    font.pixelSize: Theme.fontSizeCaption
                    color: Theme.textSecondary
                }
                Label {
                    Layout.preferredWidth: section.columns[4]
                    horizontalAlignment: Text.AlignRight
                    text: processRow.memText
                    font.pixelSize: Theme.fontSizeCaption
                    color: Theme.textSecondary
                }
            }
        }
    }
}
