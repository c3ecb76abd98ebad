import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Controls
import Tollgard.Theme

// The remote browser of a transfer page: up, the folder shown, the rows, and
// the browser's own error line. Hidden until the first browse.
FormCard {
    id: card

    required property FileTransferViewModel viewModel

    objectName: "browserCard"
    title: Strings.text("files.browser")
    visible: card.viewModel.browserVisible

    RowLayout {
        id: pathRow
        Layout.fillWidth: true
        spacing: Theme.spacingSmall
        Button {
            id: upButton
            objectName: "upButton"
            text: Strings.text("files.up")
            enabled: card.viewModel.upEnabled
            busy: card.viewModel.browsing
            onClicked: card.viewModel.goUp()
        }
        Label {
            objectName: "currentPathLabel"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: card.viewModel.currentPath
            textFormat: Text.PlainText
            font.family: "monospace"
            font.pixelSize: Theme.fontSizeCaption
            color: Theme.textSecondary
            elide: Text.ElideMiddle
        }
        BusyIndicator {
            objectName: "browseBusy"
            Layout.preferredWidth: Theme.iconSizeMedium
            Layout.preferredHeight: Theme.iconSizeMedium
            padding: 0
            running: card.viewModel.browsing
            visible: card.viewModel.browsing
        }
    }

    Label {
        id: errorLine
        objectName: "browseErrorLabel"
        Layout.fillWidth: true
        visible: text.length > 0
        text: card.viewModel.browseError
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.fontSizeFootnote
        color: Theme.toneColor(Tone.Danger, Theme.isDark)
    }

    // The rows. While a folder is listed they keep the room the last one
    // took, so the page does not jump up under the pointer; the focus that
    // was on a row waits on the rows' scope and goes to the new folder's
    // first row (or Up) when it arrives, and the folder's top comes into sight.
    FocusScope {
        id: rows
        objectName: "entriesArea"

        property real heldHeight: 0
        property bool focusWasOnRow: false
        property bool keyboardFocus: false

        Layout.fillWidth: true
        implicitHeight: Math.max(rowColumn.implicitHeight, card.viewModel.browsing ? heldHeight : 0)

        function settle() {
            if (card.viewModel.browsing) {
                rows.heldHeight = rowColumn.implicitHeight
                const held = rows.Window.activeFocusItem
                rows.focusWasOnRow = !!held && held !== rows && rows.contains(held)
                if (rows.focusWasOnRow) {
                    rows.keyboardFocus = held.visualFocus === true || Theme.keyboardFocus
                    rows.forceActiveFocus(Qt.OtherFocusReason)
                }
                return
            }
            rows.heldHeight = 0
            if (rows.focusWasOnRow && rows.activeFocus) {
                rows.focusWasOnRow = false
                const reason = rows.keyboardFocus ? Qt.TabFocusReason : Qt.OtherFocusReason
                const first = entries.count > 0 ? entries.itemAt(0) : null
                if (first)
                    first.forceActiveFocus(reason)
                else if (upButton.enabled)
                    upButton.forceActiveFocus(reason)
            }
            card.revealListing()
        }

        function contains(item) {
            for (let at = item; at; at = at.parent) {
                if (at === rows)
                    return true
            }
            return false
        }

        ColumnLayout {
            id: rowColumn
            width: parent.width
            spacing: 0

            Repeater {
                id: entries
                objectName: "entriesView"
                model: card.viewModel.entries
                delegate: RemoteEntryRow {
                    Layout.fillWidth: true
                    onChosen: (index) => card.viewModel.openEntry(index)
                    onPreviewRequested: (index) => card.viewModel.previewEntry(index)
                    onMoveRequested: (index, by) => {
                        const to = Math.max(0, Math.min(entries.count - 1, index + by))
                        const item = entries.itemAt(to)
                        if (item)
                            item.forceActiveFocus(Qt.TabFocusReason)
                    }
                    onUpRequested: if (upButton.enabled) card.viewModel.goUp()
                }
            }
        }
    }

    // The browser's one change signal also says other things: act only when
    // a listing starts or ends, or a new error (a browse refused before it
    // starts) shows.
    property bool wasBrowsing: false
    property string shownError
    Connections {
        target: card.viewModel
        function onBrowserChanged() {
            const error = card.viewModel.browseError
            const newError = error.length > 0 && error !== card.shownError
            card.shownError = error
            if (card.viewModel.browsing !== card.wasBrowsing) {
                card.wasBrowsing = card.viewModel.browsing
                rows.settle()
            } else if (newError) {
                card.revealListing()
            }
        }
    }

    // A listing that arrived below the fold (or above it) comes into sight
    // from its top: the folder's path and Up, the failure line under them
    // and as many rows as the window has room for, down to the card's end
    // where it fits (a folder opened low in a long listing would otherwise
    // arrive with its path at the window's bottom edge and its rows beneath
    // it); unless the focus has moved on meanwhile (the user tabbed on),
    // which keeps its own place in sight. It waits a turn, for the rows that
    // came with the listing.
    property Item focusAtListing: null
    function revealListing() {
        card.focusAtListing = card.Window.activeFocusItem
        revealTimer.restart()
    }
    Timer {
        id: revealTimer
        interval: 0
        onTriggered: {
            if (card.Window.activeFocusItem !== card.focusAtListing)
                return
            for (let at = card.parent; at; at = at.parent) {
                if (at.focusReveal) {
                    at.focusReveal.revealSpan(pathRow, card)
                    return
                }
            }
        }
    }

    Label {
        objectName: "emptyFolderLabel"
        visible: card.viewModel.emptyFolderVisible
        text: Strings.text("files.emptyFolder")
        font.pixelSize: Theme.fontSizeFootnote
        color: Theme.textSecondary
    }
}
