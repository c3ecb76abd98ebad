import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

// Answers the dialog service's alerts and questions inside the window.
// Keyboard: the buttons are in the order they are drawn (cancel, then
// accept), Tab moves between them, Enter or Space presses the focused one,
// Escape answers cancel. A question starts on its accept button, a
// destructive one on cancel.
Dialog {
    id: dialog

    required property DialogService service

    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 420, 420)
    padding: 16
    modal: true
    closePolicy: Popup.NoAutoClose

    Overlay.modal: Rectangle { color: Theme.dialogDim }

    background: Rectangle {
        radius: 12
        color: Theme.dialogBackground
        border.width: 1
        border.color: Theme.dialogStroke
    }

    header: Label {
        text: dialog.service.title
        textFormat: Text.PlainText
        font.bold: true
        font.pixelSize: 17
        color: Theme.textPrimary
        wrapMode: Text.Wrap
        padding: 16
        bottomPadding: 0
    }

    Label {
        width: dialog.availableWidth
        text: dialog.service.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.textPrimary
    }

    footer: Item {
        implicitHeight: buttons.implicitHeight + 32
        implicitWidth: buttons.implicitWidth + 32

        RowLayout {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            Button {
                id: cancelButton
                objectName: "dialogCancelButton"
                text: dialog.service.cancelText
                KeyNavigation.tab: acceptButton.visible ? acceptButton : cancelButton
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: dialog.service.answer(false)
            }
            Button {
                id: acceptButton
                objectName: "dialogAcceptButton"
                visible: dialog.service.isQuestion
                destructive: dialog.service.destructive
                text: dialog.service.acceptText
                KeyNavigation.tab: cancelButton
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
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

    function focusDefaultButton() {
        if (dialog.service.isQuestion && !dialog.service.destructive)
            acceptButton.forceActiveFocus(Qt.TabFocusReason)
        else
            cancelButton.forceActiveFocus(Qt.TabFocusReason)
    }

    onOpened: focusDefaultButton()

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
