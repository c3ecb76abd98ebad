import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

// The kill panel of a process list: it covers the page while a process id
// is asked for (nothing beneath takes a tap, a wheel or the keyboard); only
// cancel and a confirm with a valid id close it. It is a focus scope: Tab
// and Backtab go round its field and buttons, Escape anywhere in it closes
// the panel alone, and the focus goes back to where it was before.
FocusScope {
    id: overlay

    required property ProcessListViewModel list

    // What held the focus when the panel opened (the process row).
    property Item returnFocusTo: null

    objectName: "killProcessOverlay"
    visible: list.killPanelVisible
    Accessible.role: Accessible.Dialog
    Accessible.name: Strings.text("detail.kill.title")

    onVisibleChanged: {
        if (visible) {
            const held = overlay.Window.activeFocusItem
            overlay.returnFocusTo = held && !overlay.isAncestorOf(held) ? held : null
            pidEntry.forceActiveFocus(Qt.PopupFocusReason)
        } else {
            const back = overlay.returnFocusTo
            overlay.returnFocusTo = null
            if (back && back.visible)
                back.forceActiveFocus(Qt.PopupFocusReason)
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

    Card {
        width: 280
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 60
        padding: 18

        ColumnLayout {
            width: parent.width
            spacing: Theme.spacingMedium
            EmphasisLabel {
                text: Strings.text("detail.kill.title")
                font.pixelSize: Theme.fontSizeHeadline
                color: Theme.textPrimary
            }
            Label {
                objectName: "killProcessMessageLabel"
                Layout.fillWidth: true
                text: overlay.list.killPrompt
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.fontSizeFootnote
                color: Theme.textSecondary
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
