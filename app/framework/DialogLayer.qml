import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

// Answers the dialog service's alerts and questions inside the window.
// Keyboard: the buttons are in the order they are drawn (cancel, then
// accept), Tab moves between them, Enter or Space presses the focused one,
// Escape answers cancel. A question starts on its accept button, a
// destructive one on cancel. Once answered, the focus goes back to the
// control that held it when the dialog opened (the button that asked), and
// the views around that control keep where they were scrolled to.
Dialog {
    id: dialog

    required property DialogService service

    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 2 * Theme.spacingXLarge : 420, 420) // intrinsic: the dialog's own width
    padding: Theme.spacingLarge
    modal: true
    closePolicy: Popup.NoAutoClose

    Overlay.modal: Rectangle { color: Theme.dialogDim }

    background: Rectangle {
        radius: Theme.radiusLarge
        color: Theme.dialogBackground
        border.width: Theme.strokeWidth
        border.color: Theme.dialogStroke
    }

    header: Label {
        text: dialog.service.title
        textFormat: Text.PlainText
        font.bold: true
        font.pixelSize: Theme.fontSizeHeadline
        color: Theme.textPrimary
        wrapMode: Text.Wrap
        padding: Theme.spacingLarge
        bottomPadding: 0
    }

    // The message scrolls within what the window leaves beside the title and
    // the buttons, so a long one (a task's log) never pushes them out of
    // sight. It can be selected and copied (Ctrl+A, Ctrl+C); when it
    // scrolls, Tab reaches it and the arrows and Page keys move through it,
    // and a Copy button copies it whole.
    ScrollView {
        id: messageView
        objectName: "dialogMessageView"

        readonly property real maximumHeight: Math.max(
            3 * message.font.pixelSize,
            (dialog.parent ? dialog.parent.height : 480) // intrinsic: the smallest window's height
                - 2 * Theme.spacingXLarge - dialog.topPadding - dialog.bottomPadding
                - (dialog.header ? dialog.header.implicitHeight : 0)
                - (dialog.footer ? dialog.footer.implicitHeight : 0))
        readonly property bool scrolls: message.implicitHeight > maximumHeight

        width: dialog.availableWidth
        implicitHeight: Math.min(message.implicitHeight, maximumHeight)
        contentWidth: availableWidth
        clip: true
        // A message that scrolls says so with its bar in sight.
        ScrollBar.vertical.policy: scrolls ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded

        TextArea {
            id: message
            objectName: "dialogMessage"
            text: dialog.service.message
            readOnly: true
            selectByMouse: true
            selectByKeyboard: true
            wrapMode: Text.Wrap
            color: Theme.textPrimary
            padding: 0
            rightPadding: messageView.scrolls ? messageView.ScrollBar.vertical.width : 0
            background: null
            activeFocusOnTab: messageView.scrolls
            KeyNavigation.tab: copyButton
            KeyNavigation.backtab: acceptButton.visible ? acceptButton : cancelButton
            Accessible.role: Accessible.StaticText
            Accessible.name: dialog.service.title
            Accessible.description: text
        }

        FocusRing {
            shown: message.activeFocus && messageView.scrolls
            shapeRadius: Theme.radiusSmall
        }
    }

    footer: Item {
        implicitHeight: buttons.implicitHeight + 2 * Theme.spacingLarge
        implicitWidth: buttons.implicitWidth + 2 * Theme.spacingLarge + (copyButton.visible ? copyButton.implicitWidth + Theme.spacingSmall : 0)

        // A message long enough to scroll (a task's log) can be copied whole.
        Button {
            id: copyButton
            objectName: "dialogCopyButton"
            anchors.left: parent.left
            anchors.leftMargin: Theme.spacingLarge
            anchors.verticalCenter: parent.verticalCenter
            visible: messageView.scrolls
            text: Strings.text("common.copy")
            KeyNavigation.tab: cancelButton
            KeyNavigation.backtab: message
            onClicked: {
                message.selectAll()
                message.copy()
                message.deselect()
            }
        }

        RowLayout {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingLarge
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spacingSmall

            Button {
                id: cancelButton
                objectName: "dialogCancelButton"
                text: dialog.service.cancelText
                KeyNavigation.tab: acceptButton.visible ? acceptButton : messageView.scrolls ? message : cancelButton
                KeyNavigation.backtab: messageView.scrolls ? copyButton : acceptButton.visible ? acceptButton : cancelButton
                onClicked: dialog.service.answer(false)
            }
            Button {
                id: acceptButton
                objectName: "dialogAcceptButton"
                visible: dialog.service.isQuestion
                destructive: dialog.service.destructive
                text: dialog.service.acceptText
                KeyNavigation.tab: messageView.scrolls ? message : cancelButton
                KeyNavigation.backtab: cancelButton
                onClicked: dialog.service.answer(true)
            }
        }
    }

    // Escape anywhere in the dialog answers cancel; it never reaches the page.
    Shortcut {
        sequences: ["Esc"]
        enabled: dialog.visible
        onActivated: dialog.service.answer(false)
    }

    // What held the focus before the dialog took it, and the scroll position
    // of every view around it.
    property Item returnFocus: null
    property var returnScroll: []

    function keepReturn() {
        const window = dialog.parent ? dialog.parent.Window.window : null
        const item = window ? window.activeFocusItem : null
        if (!item || item === dialog.contentItem || dialog.contentItem.parent === item)
            return
        for (let at = item; at; at = at.parent) {
            if (at === dialog.contentItem.parent)
                return
        }
        dialog.returnFocus = item
        const views = []
        for (let at = item.parent; at; at = at.parent) {
            if (at.contentY !== undefined && at.contentHeight !== undefined)
                views.push({ view: at, y: at.contentY, x: at.contentX })
        }
        dialog.returnScroll = views
    }

    function giveFocusBack() {
        const item = dialog.returnFocus
        const views = dialog.returnScroll
        dialog.returnFocus = null
        dialog.returnScroll = []
        if (!item)
            return
        const reason = Theme.keyboardFocus ? Qt.TabFocusReason : Qt.OtherFocusReason
        let target = item
        // Gone from sight or disabled meanwhile: the control Tab reaches next.
        for (let i = 0; target && i < 200 && !(target.visible && target.enabled); ++i)
            target = target.nextItemInFocusChain(true)
        if (target)
            target.forceActiveFocus(reason)
        for (const one of views) {
            const view = one.view
            if (!view)
                continue
            view.contentY = Math.max(view.originY, Math.min(one.y, view.originY + view.contentHeight - view.height))
            view.contentX = Math.max(view.originX, Math.min(one.x, view.originX + view.contentWidth - view.width))
        }
    }

    onAboutToShow: keepReturn()
    onClosed: giveFocusBack()

    function focusDefaultButton() {
        // Every message starts at its top.
        message.deselect()
        message.cursorPosition = 0
        messageView.ScrollBar.vertical.position = 0
        if (dialog.service.isQuestion && !dialog.service.destructive)
            acceptButton.forceActiveFocus(Qt.TabFocusReason)
        else
            cancelButton.forceActiveFocus(Qt.TabFocusReason)
    }

    onOpened: focusDefaultButton()
    // Made while the service already has something to show (the window
    // makes this layer only then), the change that asked has gone by.
    Component.onCompleted: if (dialog.service.open) dialog.open()

    Connections {
        target: dialog.service
        function onChanged() {
            if (dialog.service.open) {
                // The next queued question replaces the answered one in place.
                if (dialog.visible)
                    dialog.focusDefaultButton()
                else
                    dialog.open()
            } else {
                dialog.close()
            }
        }
    }
}
