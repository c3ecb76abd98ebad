import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

// The kill panel of a process list: it covers the page while a process id
// is asked for (nothing beneath takes a tap or a wheel); only cancel and a
// confirm with a valid id close it.
Item {
    id: overlay

    required property ProcessListViewModel list

    objectName: "killProcessOverlay"
    visible: list.killPanelVisible
    onVisibleChanged: if (visible) pidEntry.forceActiveFocus()

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.5
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: wheel => wheel.accepted = true
        }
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
                inputMethodHints: Qt.ImhDigitsOnly
                text: overlay.list.killPid
                onTextEdited: overlay.list.killPid = text
                onAccepted: if (overlay.list.killConfirmEnabled) overlay.list.confirmKill()
                Keys.onEscapePressed: overlay.list.cancelKill()
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: Theme.spacingMedium
                Button {
                    objectName: "killProcessCancelButton"
                    flat: true
                    text: Strings.text("common.cancel")
                    onClicked: overlay.list.cancelKill()
                }
                DangerButton {
                    objectName: "killProcessConfirmButton"
                    enabled: overlay.list.killConfirmEnabled
                    text: Strings.text("detail.kill.confirm")
                    onClicked: overlay.list.confirmKill()
                }
            }
        }
    }
}
