import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

// Wake-on-LAN: a saved target to pick, the target's fields, wake, save and
// delete, and the outcome.
Page {
    id: page

    required property WakeOnLanToolViewModel viewModel

    FormView {
        anchors.fill: parent
        focus: true

        FormCard {
            title: Strings.text("wakeOnLan.savedTargets")
            visible: page.viewModel.targetNames.length > 0

            ComboBox {
                objectName: "savedTargetsPicker"
                Accessible.name: Strings.text("wakeOnLan.savedTargets")
                Layout.fillWidth: true
                model: page.viewModel.targetNames
                currentIndex: page.viewModel.selectedIndex
                displayText: page.viewModel.selectedIndex < 0 ? Strings.text("wakeOnLan.pick") : currentText
                onActivated: index => page.viewModel.selectedIndex = index
            }
        }

        FormCard {
            focus: true

            Caption { text: Strings.text("wakeOnLan.mac") }
            TextField {
                objectName: "macEntry"
                Layout.fillWidth: true
                focus: true
                placeholderText: "AA:BB:CC:DD:EE:FF"
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                text: page.viewModel.macAddress
                onTextEdited: page.viewModel.macAddress = text
                onAccepted: page.viewModel.wake()
            }
            Caption { text: Strings.text("wakeOnLan.broadcast") }
            TextField {
                objectName: "broadcastEntry"
                Accessible.name: Strings.text("wakeOnLan.broadcast")
                Layout.fillWidth: true
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                text: page.viewModel.broadcastAddress
                onTextEdited: page.viewModel.broadcastAddress = text
                onAccepted: page.viewModel.wake()
            }
            Caption { text: Strings.text("tools.portPlaceholder") }
            TextField {
                objectName: "portEntry"
                Accessible.name: Strings.text("tools.portPlaceholder")
                Layout.fillWidth: true
                inputMethodHints: Qt.ImhDigitsOnly
                text: page.viewModel.port
                onTextEdited: page.viewModel.port = text
                onAccepted: page.viewModel.wake()
            }
            Button {
                objectName: "wakeButton"
                Layout.fillWidth: true
                text: Strings.text("wakeOnLan.wake")
                busy: page.viewModel.waking
                onClicked: page.viewModel.wake()
            }
            StatusLine {
                bringsIntoSight: true
                objectName: "statusLabel"
                text: page.viewModel.statusText
                tone: page.viewModel.statusTone
                busy: page.viewModel.waking
            }
        }

        FormCard {
            Caption { text: Strings.text("wakeOnLan.name") }
            TextField {
                objectName: "nameEntry"
                Accessible.name: Strings.text("wakeOnLan.name")
                Layout.fillWidth: true
                text: page.viewModel.name
                onTextEdited: page.viewModel.name = text
                onAccepted: page.viewModel.save()
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacingSmall
                Button {
                    objectName: "saveButton"
                    Layout.fillWidth: true
                    text: Strings.text("wakeOnLan.save")
                    onClicked: page.viewModel.save()
                }
                DangerButton {
                    objectName: "deleteButton"
                    Layout.fillWidth: true
                    text: Strings.text("wakeOnLan.delete")
                    enabled: page.viewModel.selectedIndex >= 0
                    onClicked: page.viewModel.deleteSelected()
                }
            }
        }
    }
}
