import QtQuick
import Tollgard.Theme

// Keeps the keyboard focus on a control that shows. A focused control that
// hides or is disabled for good (a section that closes, an action's button
// once the action ran) keeps the focus where no key does anything, or drops
// it to the scope around it; the keeper hands it on to the control that Tab
// reaches next. Someone who places the focus meanwhile (a page shown, a
// dialog giving it back) is left alone.
QtObject {
    id: keeper

    required property Window window
    // The control that last held the focus.
    property Item holder: null

    function isInside(item, ancestor) {
        for (let at = item; at; at = at.parent) {
            if (at === ancestor)
                return true
        }
        return false
    }

    function usable(item) {
        return item.visible && item.enabled
    }

    // A dialog gives the focus back itself.
    function inPopup(item) {
        for (let at = item; at; at = at.parent) {
            if (String(at).startsWith("QQuickPopupItem"))
                return true
        }
        return false
    }

    function follow() {
        const item = keeper.window.activeFocusItem
        if (item && item.activeFocusOnTab && keeper.usable(item)) {
            keeper.holder = item
            return
        }
        if (keeper.holder && !keeper.usable(keeper.holder))
            Qt.callLater(keeper.handOn)
    }

    function handOn() {
        const lost = keeper.holder
        if (!lost || keeper.usable(lost) || keeper.inPopup(lost))
            return
        const now = keeper.window.activeFocusItem
        if (now && now !== lost && !keeper.isInside(lost, now))
            return
        let next = lost.nextItemInFocusChain(true)
        for (let i = 0; next && next !== lost && i < 200 && !keeper.usable(next); ++i)
            next = next.nextItemInFocusChain(true)
        if (next && next !== lost && keeper.usable(next))
            next.forceActiveFocus(Theme.keyboardFocus ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }

    readonly property Connections focusMoves: Connections {
        target: keeper.window
        function onActiveFocusItemChanged() {
            keeper.follow()
        }
    }

    // Follows the holder's own visible and enabled, which change with those
    // of the items around it.
    readonly property bool holderUsable: !keeper.holder || keeper.holder.visible && keeper.holder.enabled
    onHolderUsableChanged: keeper.follow()
}
