import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

// A tab panel of one list: its title, the rows (drawn only while in sight,
// so a long list stays quick) and, when the last poll brought none, a line
// saying so. Keyboard: Tab and Down go to the next row, Backtab and Up to
// the one before, also to rows not drawn yet (the list scrolls to them);
// Tab on the last row and Backtab on the first leave the list. The current
// row follows the focus, however it came there (rows that are RowCards).
ListView {
    id: panel

    required property string title
    required property bool empty
    required property string emptyText
    property string emptyLabelName: ""
    // What a row's width is: the panel less its margins.
    readonly property real rowWidth: width - leftMargin - rightMargin

    clip: true
    spacing: Theme.spacingSmall
    leftMargin: Theme.spacingLarge
    rightMargin: Theme.spacingLarge
    topMargin: Theme.spacingLarge
    bottomMargin: Theme.spacingLarge
    reuseItems: true
    keyNavigationEnabled: false
    ScrollBar.vertical: ScrollBar {}

    // Rows that are RowCards hand Tab and Backtab here; the arrows reach the
    // list from any row.
    Keys.onDownPressed: event => panel.step(event, 1)
    Keys.onUpPressed: event => panel.step(event, -1)

    // The row (a delegate) the focus is in, or null.
    function focusedRow() {
        let at = panel.Window.activeFocusItem
        while (at && at.parent !== panel.contentItem)
            at = at.parent
        return at
    }

    function step(event, by) {
        const row = panel.focusedRow()
        if (!row) {
            event.accepted = false
            return
        }
        const from = panel.indexAt(row.x + 1, row.y + 1)
        const to = from + by
        const arrow = event.key === Qt.Key_Up || event.key === Qt.Key_Down
        if (to >= 0 && to < panel.count) {
            panel.currentIndex = to
            panel.positionViewAtIndex(to, ListView.Contain)
            const next = panel.itemAtIndex(to)
            if (next && next.activeFocusOnTab) {
                next.forceActiveFocus(by > 0 ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                return
            }
        }
        if (arrow)
            return
        // Out of the list: the first tab stop beyond it, whatever order the
        // drawn rows lie in.
        let beyond = row
        for (let i = 0; i < 1000; ++i) {
            beyond = beyond.nextItemInFocusChain(by > 0)
            if (!beyond || beyond === row)
                break
            let inside = false
            for (let at = beyond; at; at = at.parent)
                inside = inside || at === panel
            if (!inside) {
                beyond.forceActiveFocus(by > 0 ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                return
            }
        }
        event.accepted = false
    }

    // Entering by Tab starts on the first row, by Backtab on the last,
    // whichever drawn row Qt's chain reached first (once the focus settled).
    onActiveFocusChanged: if (activeFocus) entering.restart()
    Timer {
        id: entering
        interval: 0
        onTriggered: panel.enter()
    }

    function enter() {
        const row = panel.focusedRow()
        if (!row || !row.activeFocusOnTab)
            return
        const wanted = row.focusReason === Qt.BacktabFocusReason ? panel.count - 1
                     : row.focusReason === Qt.TabFocusReason ? 0 : -1
        if (wanted < 0 || panel.indexAt(row.x + 1, row.y + 1) === wanted)
            return
        panel.currentIndex = wanted
        panel.positionViewAtIndex(wanted, ListView.Contain)
        const target = panel.itemAtIndex(wanted)
        if (target && target.activeFocusOnTab)
            target.forceActiveFocus(row.focusReason)
    }

    // A row that takes the focus (RowCard calls this) becomes the current one.
    function follow(row) {
        const index = panel.indexAt(row.x + 1, row.y + 1)
        if (index >= 0)
            panel.currentIndex = index
    }

    header: EmphasisLabel {
        width: panel.rowWidth
        bottomPadding: Theme.spacingSmall
        text: panel.title
        font.pixelSize: Theme.fontSizeHeadline
        color: Theme.textPrimary
    }
    footer: Label {
        objectName: panel.emptyLabelName
        width: panel.rowWidth
        visible: panel.empty
        topPadding: Theme.spacingSmall
        text: panel.emptyText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.fontSizeFootnote
        color: Theme.textSecondary
    }
}
