import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

Page {
    id: page

    required property EndpointEditorViewModel viewModel
    readonly property var vm: viewModel

    title: viewModel.title

    // One test's outcome and its button, over the test's line. The outcome
    // comes into sight under its button, which a short window shows at its
    // foot.
    component TestStatus: StatusLine {
        required property TestStatusLine line
        text: line.text
        tone: line.tone
        busy: line.testing
        bringsIntoSight: true
    }
    component TestFor: TestButton {
        required property TestStatusLine line
        busy: line.testing
    }
    component Picker: ComboBox {
        Layout.fillWidth: true
    }
    // A text field of the form: Enter saves.
    component FormField: TextField {
        Layout.fillWidth: true
        onAccepted: page.vm.save()
    }

    FormView {
        id: form
        anchors.fill: parent

        FormCard {
            title: Strings.text("editor.endpoint.general")
            Caption { text: Strings.text("editor.endpoint.name") }
            FormField {
                objectName: "nameEntry"
                focus: true
                placeholderText: Strings.text("editor.endpoint.namePlaceholder")
                text: page.vm.name
                onTextEdited: page.vm.name = text
            }
            RowLayout {
                Layout.topMargin: Theme.spacingXSmall
                Caption { text: Strings.text("editor.endpoint.enabled") }
                Switch {
                    objectName: "enabledSwitch"
                    checked: page.vm.endpointEnabled
                    onToggled: page.vm.endpointEnabled = checked
                }
            }
            Hint { text: Strings.text("editor.endpoint.enabledHint") }
            Caption { text: Strings.text("editor.endpoint.kind"); Layout.topMargin: Theme.spacingXSmall }
            Picker {
                objectName: "typePicker"
                model: page.vm.typeItems
                currentIndex: page.vm.typeIndex
                onActivated: index => page.vm.selectType(index)
            }
        }

        FormCard {
            title: Strings.text("editor.endpoint.connection")
            Caption { text: Strings.text("editor.endpoint.address") }
            FormField {
                objectName: "urlEntry"
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                placeholderText: page.vm.urlPlaceholder
                text: page.vm.url
                onTextEdited: page.vm.url = text
            }
            ColumnLayout {
                objectName: "certSection"
                visible: page.vm.certSectionShown
                spacing: Theme.spacingSmall
                Layout.fillWidth: true
                Caption { text: Strings.text("editor.endpoint.certificate"); Layout.topMargin: Theme.spacingSmall }
                Hint { text: Strings.text("editor.endpoint.certificateHint") }
                TestFor {
                    objectName: "testCertButton"
                    line: page.vm.proxmox.certTest
                    onClicked: page.vm.testCertificate()
                }
                TestStatus { objectName: "certStatus"; line: page.vm.proxmox.certTest }
            }
        }

        FormCard {
            title: Strings.text("editor.endpoint.authentication")
            Caption { text: Strings.text("editor.endpoint.method") }
            Picker {
                objectName: "authMethodPicker"
                model: page.vm.authMethodItems
                currentIndex: page.vm.authMethodIndex
                onActivated: index => page.vm.selectAuthMethod(index)
            }
            ColumnLayout {
                objectName: "apiKeySection"
                visible: page.vm.apiKeySectionShown
                spacing: Theme.spacingXSmall
                Layout.fillWidth: true
                Caption { text: Strings.text("editor.endpoint.apiKey") }
                CredentialPicker { pickerName: "apiKeyPicker"; choice: page.vm.apiKeyChoice }
            }
            ColumnLayout {
                objectName: "identitySection"
                visible: page.vm.identitySectionShown
                spacing: Theme.spacingXSmall
                Layout.fillWidth: true
                Caption { text: Strings.text("editor.endpoint.identity") }
                CredentialPicker { pickerName: "identityPicker"; choice: page.vm.identityChoice }
            }
            ColumnLayout {
                objectName: "identitySshTestSection"
                visible: page.vm.identitySshTestSectionShown
                spacing: Theme.spacingSmall
                Layout.fillWidth: true
                Caption { text: Strings.text("editor.endpoint.sshTest"); Layout.topMargin: Theme.spacingSmall }
                TestFor {
                    objectName: "testIdentityConnectionButton"
                    line: page.vm.ssh.identitySshTest
                    onClicked: page.vm.testIdentitySsh()
                }
                TestStatus { objectName: "identitySshStatus"; line: page.vm.ssh.identitySshTest }
            }
            ColumnLayout {
                objectName: "identityRdpTestSection"
                visible: page.vm.identityRdpTestSectionShown
                spacing: Theme.spacingSmall
                Layout.fillWidth: true
                Caption { text: Strings.text("editor.endpoint.rdpTest"); Layout.topMargin: Theme.spacingSmall }
                TestFor {
                    objectName: "testIdentityRdpConnectionButton"
                    line: page.vm.rdp.rdpTest
                    onClicked: page.vm.testRdp()
                }
                TestStatus { objectName: "identityRdpStatus"; line: page.vm.rdp.rdpTest }
            }
            ColumnLayout {
                objectName: "sshKeySection"
                visible: page.vm.sshKeySectionShown
                spacing: Theme.spacingSmall
                Layout.fillWidth: true
                Caption { text: Strings.text("editor.endpoint.username") }
                FormField {
                    objectName: "sshUsernameEntry"
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    placeholderText: page.vm.sshUsernamePlaceholder
                    text: page.vm.sshUsername
                    onTextEdited: page.vm.sshUsername = text
                }
                Caption { text: Strings.text("editor.endpoint.sshKey") }
                CredentialPicker { pickerName: "sshKeyPicker"; choice: page.vm.sshKeyChoice }
                Hint { text: Strings.text("editor.endpoint.publicKey") }
                TextArea {
                    objectName: "publicKeyEditor"
                    Accessible.name: Strings.text("credentials.publicKey")
                    Layout.fillWidth: true
                    readOnly: true
                    wrapMode: TextEdit.WrapAnywhere
                    font.family: "monospace"
                    font.pixelSize: Theme.fontSizeCaption
                    textFormat: TextEdit.PlainText
                    text: page.vm.ssh.publicKeyLine
                }
                RowLayout {
                    Layout.fillWidth: true
                    Hint {
                        objectName: "publicKeyFingerprint"
                        text: page.vm.ssh.publicKeyFingerprint
                        elide: Text.ElideMiddle
                        wrapMode: Text.NoWrap
                        textFormat: Text.PlainText
                    }
                    Button {
                        objectName: "copyPublicKeyButton"
                        text: Strings.text("editor.endpoint.copy")
                        enabled: page.vm.ssh.publicKeyLine.length > 0
                        onClicked: page.vm.ssh.copyPublicKey()
                    }
                }
                TestFor {
                    objectName: "testConnectionButton"
                    line: page.vm.ssh.sshKeyTest
                    onClicked: page.vm.testSshKey()
                }
                TestStatus { objectName: "sshKeyStatus"; line: page.vm.ssh.sshKeyTest }
            }
        }

        FormCard {
            objectName: "hostSshSection"
            visible: page.vm.hostSshSectionShown
            title: Strings.text("editor.endpoint.hostSsh")
            Hint { text: Strings.text("editor.endpoint.hostSshHint") }
            Caption { text: Strings.text("editor.endpoint.port") }
            FormField {
                objectName: "hostSshPortEntry"
                inputMethodHints: Qt.ImhDigitsOnly
                placeholderText: "22"
                text: page.vm.proxmox.hostSshPort
                onTextEdited: page.vm.proxmox.hostSshPort = text
            }
            Caption { text: Strings.text("editor.endpoint.method") }
            Picker {
                objectName: "hostSshAuthMethodPicker"
                model: page.vm.proxmox.hostSshMethodItems
                currentIndex: page.vm.proxmox.hostSshMethodIndex
                onActivated: index => page.vm.proxmox.selectHostSshMethod(index)
            }
            ColumnLayout {
                objectName: "hostSshIdentitySection"
                visible: page.vm.proxmox.hostSshIdentitySectionShown
                spacing: Theme.spacingXSmall
                Layout.fillWidth: true
                Caption { text: Strings.text("editor.endpoint.identity") }
                CredentialPicker { pickerName: "hostSshIdentityPicker"; choice: page.vm.proxmox.hostSshIdentityChoice }
            }
            ColumnLayout {
                objectName: "hostSshKeySection"
                visible: page.vm.proxmox.hostSshKeySectionShown
                spacing: Theme.spacingXSmall
                Layout.fillWidth: true
                Caption { text: Strings.text("editor.endpoint.username") }
                FormField {
                    objectName: "hostSshUsernameEntry"
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    placeholderText: Strings.text("editor.endpoint.usernamePlaceholder")
                    text: page.vm.proxmox.hostSshUsername
                    onTextEdited: page.vm.proxmox.hostSshUsername = text
                }
                Caption { text: Strings.text("editor.endpoint.sshKey") }
                CredentialPicker { pickerName: "hostSshKeyPicker"; choice: page.vm.proxmox.hostSshKeyChoice }
            }
            TestFor {
                objectName: "testHostSshButton"
                line: page.vm.proxmox.hostSshTest
                onClicked: page.vm.testHostSsh()
            }
            TestStatus { objectName: "hostSshStatus"; line: page.vm.proxmox.hostSshTest }
        }

        StatusLine {
            objectName: "statusLine"
            text: page.vm.statusText
            tone: page.vm.statusTone
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingMedium
            Button {
                objectName: "saveButton"
                Layout.fillWidth: true
                text: Strings.text("editor.endpoint.save")
                busy: page.vm.busy
                onClicked: page.vm.save()
            }
            DangerButton {
                objectName: "deleteButton"
                visible: page.vm.editing
                text: Strings.text("editor.endpoint.delete")
                busy: page.vm.busy
                onClicked: page.vm.remove()
            }
        }
    }
}
