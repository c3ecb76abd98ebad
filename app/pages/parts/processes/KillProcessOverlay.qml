import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

// The kill panel of a process list: it covers the whole page it is on, the
// header's host actions included, while a process id is asked for (a dimmed
// layer beneath the panel takes every tap and wheel turn, so nothing below
// can be pressed, sorted or scrolled); only cancel and a confirm with a
// valid id close it. A long prompt (a process's full command line) scrolls
// within the panel, which never grows past the page: the id field, Cancel
// and Kill stay in sight. It is a focus scope: Tab and Backtab go round its
// field and buttons, Escape anywhere in it closes the panel alone. Closed,
// it gives the focus to the row that opened it (a row opened by a tap never
// held it; what did, the header's auto refresh switch, would scroll the page
// back up) and puts the views around that row back where they were.
FocusScope {
    id: overlay

    required property ProcessListViewModel list

    // The row that opened the panel (ProcessListSection.opener).
    property Item opener: null
    // Where the focus goes when the panel closes, and the scroll position of
    // every view around it then.
    property Item returnFocusTo: null
    property var returnScroll: []

    objectName: "killProcessOverlay"
    visible: list.killPanelVisible
    // Declared inside a page's sections, the panel moves up to the page
    // itself once made, so it covers the page and not only the sections.
    x: 0
    y: 0
    z: 100
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    Accessible.role: Accessible.Dialog
    Accessible.name: Strings.text("detail.kill.title")

    Component.onCompleted: {
        for (let at = overlay.parent; at; at = at.parent) {
            if (at instanceof Page) {
                overlay.parent = at
                return
            }
        }
    }

    onVisibleChanged: {
        if (visible) {
            const held = overlay.Window.activeFocusItem
            const back = overlay.opener && overlay.opener.visible ? overlay.opener
                       : held && !overlay.isAncestorOf(held) ? held : null
            overlay.returnFocusTo = back
            const views = []
            for (let at = back ? back.parent : null; at; at = at.parent) {
                if (at.contentY !== undefined && at.contentHeight !== undefined)
                    views.push({ view: at, y: at.contentY, x: at.contentX })
            }
            overlay.returnScroll = views
            pidEntry.forceActiveFocus(Qt.PopupFocusReason)
        } else {
            giveFocusBack()
        }
    }

    function giveFocusBack() {
        let target = overlay.returnFocusTo
        const views = overlay.returnScroll
        overlay.returnFocusTo = null
        overlay.returnScroll = []
        // Gone from sight meanwhile (a poll that hid the list or shortened
        // it): the control Tab reaches next.
        for (let i = 0; target && i < 200 && !(target.visible && target.enabled); ++i)
            target = target.nextItemInFocusChain(true)
        if (!target)
            return
        target.forceActiveFocus(Theme.keyboardFocus ? Qt.TabFocusReason : Qt.OtherFocusReason)
        // The views that followed the focus go back to where the panel found
        // them: the row was in sight there.
        for (const one of views) {
            const view = one.view
            if (!view)
                continue
            view.contentY = Math.max(view.originY, Math.min(one.y, view.originY + view.contentHeight - view.height))
            view.contentX = Math.max(view.originX, Math.min(one.x, view.originX + view.contentWidth - view.width))
        }
    }

    // Escape closes the panel wherever the focus is inside it; it never
    // reaches the page (which would be left).
    Keys.onEscapePressed: overlay.list.cancelKill()
    // Keys the panel's controls leave stay in the panel.
    Keys.onPressed: event => event.accepted = true

    function isAncestorOf(item) {
        for (let at = item; at; at = at.parent) {
            if (at === overlay)
                return true
        }
        return false
    }

    Rectangle {
        objectName: "killProcessDim"
        anchors.fill: parent
        color: Theme.dialogDim
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel => wheel.accepted = true
        }
    }

    Card {
        id: panel
        objectName: "killProcessPanel"

        readonly property real room: overlay.height - 2 * Theme.spacingLarge

        width: Math.min(360, overlay.width - 2 * Theme.spacingLarge) // intrinsic: the panel's own width
        height: Math.min(implicitHeight, room)
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(Theme.spacingLarge, Math.min(60, (overlay.height - height) / 2)) // intrinsic: the panel stands this far down at most
        padding: 18 // intrinsic: the panel's own inset

        ColumnLayout {
            anchors.fill: parent
            spacing: Theme.spacingMedium
            EmphasisLabel {
                Layout.fillWidth: true
                text: Strings.text("detail.kill.title")
                font.pixelSize: Theme.fontSizeHeadline
                color: Theme.textPrimary
                wrapMode: Text.Wrap
            }
            ScrollView {
                id: promptView
                objectName: "killProcessPromptView"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: prompt.implicitHeight
                Layout.minimumHeight: Math.min(prompt.implicitHeight, 3 * message.font.pixelSize)
                contentWidth: availableWidth
                clip: true
                ScrollBar.vertical.policy: prompt.implicitHeight > height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded

                ColumnLayout {
                    id: prompt
                    width: promptView.availableWidth
                    spacing: Theme.spacingSmall
                    Label {
                        id: message
                        objectName: "killProcessMessageLabel"
                        Layout.fillWidth: true
                        rightPadding: promptView.ScrollBar.vertical.visible ? promptView.ScrollBar.vertical.width : 0
                        text: overlay.list.killPrompt
                        textFormat: Text.PlainText
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        font.pixelSize: Theme.fontSizeFootnote
                        color: Theme.textSecondary
                    }
                    Label {
                        objectName: "killProcessNoteLabel"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: overlay.list.killNote
                        wrapMode: Text.Wrap
                        font.pixelSize: Theme.fontSizeFootnote
                        color: Theme.textPrimary
                    }
                }
            }
            TextField {
                id: pidEntry
                objectName: "killPidEntry"
                Layout.fillWidth: true
                placeholderText: "PID"
                Accessible.name: Strings.text("detail.kill.pid")
                KeyNavigation.tab: cancelButton
                KeyNavigation.backtab: confirmButton.enabled ? confirmButton : cancelButton
                inputMethodHints: Qt.ImhDigitsOnly
                text: overlay.list.killPid
                onTextEdited: overlay.list.killPid = text
                onAccepted: if (overlay.list.killConfirmEnabled) overlay.list.confirmKill()
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: Theme.spacingMedium
                Button {
                    id: cancelButton
                    objectName: "killProcessCancelButton"
                    KeyNavigation.tab: confirmButton.enabled ? confirmButton : pidEntry
                    KeyNavigation.backtab: pidEntry
                    flat: true
                    text: Strings.text("common.cancel")
                    onClicked: overlay.list.cancelKill()
                }
                DangerButton {
                    id: confirmButton
                    objectName: "killProcessConfirmButton"
                    KeyNavigation.tab: pidEntry
                    KeyNavigation.backtab: cancelButton
                    enabled: overlay.list.killConfirmEnabled
                    text: Strings.text("detail.kill.confirm")
                    onClicked: overlay.list.confirmKill()
                }
            }
        }
    }
}
