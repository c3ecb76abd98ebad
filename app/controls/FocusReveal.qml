import QtQuick
import QtQuick.Controls
import Tollgard.Theme

// Keeps the focused control of a scrolling view in sight: whenever the focus
// moves to an item inside `content` (Tab, Backtab, a page focusing its first
// field) that lies outside the view, the view scrolls to it. Declared as a
// property of the view, so it adds nothing to the view's content.
QtObject {
    id: follower

    required property ScrollView scrollView
    required property Item content
    // The room kept between an item that comes into sight and the edge.
    property int margin: Theme.spacingXLarge

    function holds(item) {
        let inside = item
        while (inside && inside !== follower.content)
            inside = inside.parent
        return !!inside
    }

    // The span revealSpan last brought into sight, until the focus moves or
    // another item is revealed: a change of the layout brings it back
    // rather than the focused control (a listing that arrived below the
    // field whose Enter asked for it).
    property var heldSpan: null

    // Scrolls so that the item is in sight with a margin; nothing happens
    // while it already is, or when it lies outside `content`.
    function reveal(item) {
        follower.heldSpan = null
        if (!follower.holds(item))
            return
        const flickable = follower.scrollView.contentItem
        // Not laid out yet (a tab's page built while another tab shows):
        // scrolling now would only hide the view's top.
        if (flickable.height <= 0)
            return
        const area = item.mapToItem(flickable.contentItem, 0, 0, item.width, item.height)
        // Near the start the view shows from its top (the first section's
        // header with it), and so it does for the content's first control
        // wherever it lies, when the focus comes back to it (Tab round from
        // the page's end, Backtab) and it fits in the view from there.
        const first = item.activeFocusOnTab && !follower.holds(item.nextItemInFocusChain(false))
                      && area.y + area.height + follower.margin <= flickable.height
        const top = first || area.y < 2 * follower.margin + Theme.spacingXXLarge ? 0 : area.y - follower.margin
        const bottom = area.y + area.height + follower.margin
        const lowest = Math.max(0, flickable.contentHeight - flickable.height)
        if (top < flickable.contentY)
            flickable.contentY = Math.max(0, top)
        else if (bottom > flickable.contentY + flickable.height)
            flickable.contentY = Math.min(lowest, bottom - flickable.height)
    }

    // Lays out the item, what it holds and what holds it up to `top`: the
    // layouts (and positioners) measure themselves only when drawn next.
    function layOut(item, top) {
        const inside = function(at) {
            for (let i = 0; i < at.children.length; ++i)
                inside(at.children[i])
            at.ensurePolished()
        }
        inside(item)
        for (let at = item.parent; at && at !== top; at = at.parent)
            at.ensurePolished()
    }

    // Scrolls so that the span from the top of `first` to the bottom of
    // `last` (both inside `content`, `last` at or below `first`) is in
    // sight with a margin, as little as that takes; a span taller than the
    // view shows from its top. What the items lie in is laid out first, so
    // a span that has just changed size is measured as it will be drawn.
    function revealSpan(first, last) {
        follower.heldSpan = { first: first, last: last }
        follower.showSpan(first, last)
    }

    function showSpan(first, last) {
        if (!first || !last || !follower.holds(first) || !follower.holds(last))
            return
        const flickable = follower.scrollView.contentItem
        if (flickable.height <= 0)
            return
        follower.layOut(first, flickable)
        follower.layOut(last, flickable)
        const top = first.mapToItem(flickable.contentItem, 0, 0).y - follower.margin
        const end = last.mapToItem(flickable.contentItem, 0, last.height).y + follower.margin
        const lowest = Math.max(0, flickable.contentHeight - flickable.height)
        let y = flickable.contentY
        if (end > y + flickable.height)
            y = end - flickable.height
        if (top < y)
            y = top
        flickable.contentY = Math.max(0, Math.min(lowest, y))
    }

    readonly property Connections focusMoves: Connections {
        target: follower.scrollView.Window.window
        function onActiveFocusItemChanged() {
            follower.reveal(follower.scrollView.Window.activeFocusItem)
        }
    }

    // While the user moves by keyboard, a change of the content's height
    // (a section shown, a line that wrapped) that moved the focused control
    // (or the span held) out of sight brings it back once the layout has
    // settled.
    readonly property Connections layoutMoves: Connections {
        target: follower.scrollView.contentItem
        function onContentHeightChanged() {
            if (Theme.keyboardFocus)
                settle.restart()
        }
    }
    readonly property Timer settle: Timer {
        interval: 0
        onTriggered: {
            const span = follower.heldSpan
            if (span)
                follower.showSpan(span.first, span.last)
            else
                follower.reveal(follower.scrollView.Window.activeFocusItem)
        }
    }
}
