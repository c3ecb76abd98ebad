import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Controls
import Tollgard.Theme

// The No-IP account: automatic updates on or off, user name, password and
// host name, Save and Update now, and the status line. Disabled until the
// stored account is in.
Page {
    id: page

    required property NoIpAccountViewModel viewModel

    title: page.viewModel.title

    FormView {
        anchors.fill: parent
        firstField: usernameEntry
        enabled: page.viewModel.loaded

        FormCard {
            Hint {
                objectName: "introLabel"
                text: Strings.text("noIp.intro")
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacingMedium
                Label {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    text: Strings.text("noIp.automatic")
                    color: Theme.textPrimary
                    wrapMode: Text.Wrap
                }
                Switch {
                    objectName: "enabledSwitch"
                    Accessible.name: Strings.text("noIp.automatic")
                    checked: page.viewModel.enabled
                    onToggled: page.viewModel.enabled = checked
                }
            }

            Caption { text: Strings.text("noIp.username") }
            TextField {
                id: usernameEntry
                objectName: "usernameEntry"
                Layout.fillWidth: true
                focus: true
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                text: page.viewModel.username
                onTextEdited: page.viewModel.username = text
                onAccepted: page.viewModel.save()
            }

            Caption { text: Strings.text("noIp.password") }
            TextField {
                objectName: "passwordEntry"
                Layout.fillWidth: true
                echoMode: TextInput.Password
                text: page.viewModel.password
                onTextEdited: page.viewModel.password = text
                onAccepted: page.viewModel.save()
            }

            Caption { text: Strings.text("noIp.hostname") }
            TextField {
                objectName: "hostnameEntry"
                Layout.fillWidth: true
                placeholderText: Strings.text("noIp.hostnamePlaceholder")
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                text: page.viewModel.hostname
                onTextEdited: page.viewModel.hostname = text
                onAccepted: page.viewModel.save()
            }

            ColumnLayout {
                objectName: "interfaceSection"
                Layout.fillWidth: true
                visible: page.viewModel.interfaceChoiceShown
                spacing: Theme.spacingXSmall
                Caption { text: Strings.text("noIp.interface") }
                ComboBox {
                    objectName: "interfacePicker"
                    Layout.fillWidth: true
                    model: page.viewModel.interfaceNames
                    currentIndex: page.viewModel.interfaceIndex
                    onActivated: (index) => page.viewModel.interfaceIndex = index
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacingSmall
                Button {
                    objectName: "saveButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1 // intrinsic: equal weights, so the two share the width
                    text: Strings.text("noIp.save")
                    busy: page.viewModel.saving
                    onClicked: page.viewModel.save()
                }
                Button {
                    objectName: "updateNowButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1 // intrinsic: equal weights, so the two share the width
                    text: Strings.text("noIp.updateNow")
                    busy: page.viewModel.updating
                    onClicked: page.viewModel.updateNow()
                }
            }
            StatusLine {
                objectName: "statusLine"
                Layout.fillWidth: true
                text: page.viewModel.statusText
                tone: page.viewModel.statusTone
                busy: page.viewModel.updating || !page.viewModel.loaded
            }
        }
    }
}
