import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Controls
import Tollgard.Theme

Page {
    id: page

    required property SftpToolViewModel viewModel

    title: page.viewModel.title

    FormView {
        anchors.fill: parent
        firstField: address.firstField

        FormCard {
            title: Strings.text("files.connection")

            Hint { text: Strings.text("files.sftp.intro") }

            HostPortRow {
                id: address
                viewModel: page.viewModel
                defaultPort: 22
            }

            Caption { text: Strings.text("files.authMethod") }
            ComboBox {
                objectName: "authMethodPicker"
                Layout.fillWidth: true
                model: [Strings.text("files.auth.sshKey"), Strings.text("files.auth.identity")]
                currentIndex: page.viewModel.authMethod
                onActivated: (index) => page.viewModel.authMethod = index
            }

            IdentityPicker {
                objectName: "identitySection"
                visible: page.viewModel.authMethod === 1
                viewModel: page.viewModel
                showHint: false
            }

            ColumnLayout {
                objectName: "sshKeySection"
                Layout.fillWidth: true
                visible: page.viewModel.authMethod === 0
                spacing: Theme.spacingXSmall
                Caption { text: Strings.text("files.username") }
                TextField {
                    objectName: "usernameEntry"
                    Layout.fillWidth: true
                    placeholderText: Strings.text("files.usernamePlaceholder")
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    text: page.viewModel.username
                    onTextEdited: page.viewModel.username = text
                    onAccepted: page.viewModel.browse()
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
        }

        TransferCard {
            viewModel: page.viewModel
        }

        RemoteBrowserCard {
            viewModel: page.viewModel
        }
    }
}
