import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Controls
import Tollgard.Theme

// Quick SSH: host and port, a stored SSH key with a user name or a stored
// identity; connect reads the host key, asks about its fingerprint and opens
// the terminal.
Page {
    id: page

    required property QuickSshViewModel viewModel

    title: page.viewModel.title

    FormView {
        anchors.fill: parent
        firstField: hostEntry

        FormCard {
            Hint { text: Strings.text("quick.sshIntro") }

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacingMedium
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 3 // intrinsic: weights, so the host takes three parts of the width, the port one
                    Caption {
                        text: Strings.text("files.host")
                        wrapMode: Text.NoWrap
                        elide: Text.ElideRight
                    }
                    TextField {
                        id: hostEntry
                        objectName: "hostEntry"
                        Layout.fillWidth: true
                        focus: true
                        placeholderText: Strings.text("files.hostPlaceholder")
                        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                        text: page.viewModel.host
                        onTextEdited: page.viewModel.host = text
                        onAccepted: page.viewModel.connectTerminal()
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1 // intrinsic: weights, so the host takes three parts of the width, the port one
                    Caption {
                        text: Strings.text("files.port")
                        wrapMode: Text.NoWrap
                        elide: Text.ElideRight
                    }
                    TextField {
                        objectName: "portEntry"
                        Layout.fillWidth: true
                        placeholderText: "22"
                        inputMethodHints: Qt.ImhDigitsOnly
                        text: page.viewModel.port
                        onTextEdited: page.viewModel.port = text
                        onAccepted: page.viewModel.connectTerminal()
                    }
                }
            }

            Caption { text: Strings.text("files.authMethod") }
            ComboBox {
                objectName: "authMethodPicker"
                Layout.fillWidth: true
                model: [Strings.text("files.auth.sshKey"), Strings.text("files.auth.identity")]
                currentIndex: page.viewModel.authMethod
                onActivated: (index) => page.viewModel.authMethod = index
            }

            ColumnLayout {
                objectName: "identitySection"
                Layout.fillWidth: true
                visible: page.viewModel.authMethod === QuickSshViewModel.IdentityMethod
                spacing: Theme.spacingXSmall
                Caption { text: Strings.text("files.identity") }
                CredentialPicker {
                    pickerName: "identityPicker"
                    choice: page.viewModel.identityChoice
                    noneText: Strings.text("files.identityNone")
                    addText: Strings.text("files.addIdentity")
                    addName: "addIdentityButton"
                }
            }

            ColumnLayout {
                objectName: "sshKeySection"
                Layout.fillWidth: true
                visible: page.viewModel.authMethod === QuickSshViewModel.SshKeyMethod
                spacing: Theme.spacingXSmall
                Caption { text: Strings.text("files.username") }
                TextField {
                    objectName: "usernameEntry"
                    Layout.fillWidth: true
                    placeholderText: Strings.text("files.usernamePlaceholder")
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    text: page.viewModel.username
                    onTextEdited: page.viewModel.username = text
                    onAccepted: page.viewModel.connectTerminal()
                }
                Caption { text: Strings.text("files.sshKey") }
                CredentialPicker {
                    pickerName: "sshKeyPicker"
                    choice: page.viewModel.sshKeyChoice
                    noneText: Strings.text("files.sshKeyNone")
                }
            }

            Label {
                objectName: "noCredentialsLabel"
                Layout.fillWidth: true
                visible: page.viewModel.noCredentialsVisible
                text: Strings.text("files.sftp.noCredentials")
                wrapMode: Text.Wrap
                font.pixelSize: Theme.fontSizeCaption
                color: Theme.toneColor(Tone.Warning, Theme.isDark)
            }

            Button {
                objectName: "connectButton"
                Layout.fillWidth: true
                text: Strings.text("quick.connect")
                busy: page.viewModel.connecting
                onClicked: page.viewModel.connectTerminal()
            }
            StatusLine {
                bringsIntoSight: true
                objectName: "statusLabel"
                Layout.fillWidth: true
                text: page.viewModel.statusText
                tone: page.viewModel.statusTone
                busy: page.viewModel.connecting
            }
        }
    }
}
