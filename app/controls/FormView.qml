import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard.Theme

// The scrolling body of a form page. Its column keeps a readable width in a
// wide window (centred, at most Theme.formMaxWidth) and the page's margins in
// a narrow one, and the view scrolls a field into sight whenever the focus
// moves to one outside it (Tab, Backtab, or a page focusing its first field).
// When the page takes the focus, the first field that says `focus: true` gets
// it, however deep in its cards (each card is a focus scope of its own).
ScrollView {
    id: view

    focus: true

    default property alias content: column.data
    property alias columnSpacing: column.spacing
    property int maximumWidth: Theme.formMaxWidth
    // The room kept between a field that comes into sight and the edge.
    property int revealMargin: Theme.spacingXLarge
    // The field the form starts in, where `focus: true` cannot say it (a
    // field inside a part of the page); otherwise the first shown field
    // that says `focus: true`.
    property Item firstField: null

    contentWidth: availableWidth
    clip: true

    // Scrolls so that the item (inside this form) is in sight with a margin;
    // nothing happens while it already is.
    function reveal(item) {
        focusReveal.reveal(item)
    }

    readonly property FocusReveal focusReveal: FocusReveal {
        scrollView: view
        content: column
        margin: view.revealMargin
    }

    // The first shown field inside that asked for the focus.
    function declaredFocus(item) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (!child.visible)
                continue
            if (child.focus && child.activeFocusOnTab)
                return child
            const inner = view.declaredFocus(child)
            if (inner)
                return inner
        }
        return null
    }

    // The first shown control inside that Tab reaches (a form without a
    // field starts on it).
    function firstTabStop(item) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (!child.visible || !child.enabled)
                continue
            if (child.activeFocusOnTab)
                return child
            const inner = view.firstTabStop(child)
            if (inner)
                return inner
        }
        return null
    }

    // Once the focus has settled (a Tab passes through scopes on its way),
    // a focus that stopped on the view or on something inside it that is no
    // tab stop (a card or group that says focus: true to route the focus to
    // its field) goes on to the field.
    function routeFocus() {
        const window = view.Window.window
        if (!view.activeFocus || !window)
            return
        const holder = window.activeFocusItem
        if (holder !== view && holder !== view.contentItem && holder.activeFocusOnTab)
            return
        let field = view.firstField && view.firstField.visible ? view.firstField : view.declaredFocus(column)
        if (!field)
            field = view.firstTabStop(column)
        if (field)
            field.forceActiveFocus(Qt.OtherFocusReason)
    }

    onActiveFocusChanged: if (activeFocus) routing.restart()
    Timer {
        id: routing
        interval: 0
        onTriggered: view.routeFocus()
    }

    Item {
        width: view.availableWidth
        implicitHeight: column.implicitHeight + 2 * Theme.spacingLarge

        ColumnLayout {
            id: column
            width: Math.min(parent.width - 2 * Theme.spacingLarge, view.maximumWidth)
            x: (parent.width - width) / 2
            y: Theme.spacingLarge
            spacing: Theme.spacingLarge
        }
    }
}
