import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

Page {
    id: page

    required property EndpointEditorViewModel viewModel
    readonly property var vm: viewModel
    readonly property var shown: viewModel.sections

    title: viewModel.title

    function toneColor(tone) {
        switch (tone) {
        case 2: return Theme.isDark ? ThemePalette.successDark : ThemePalette.successLight
        case 3: return Theme.warning
        case 4: return Theme.danger
        default: return Theme.textSecondary
        }
    }

    component Caption: Label {
        font.family: Theme.secondaryFont
        textFormat: Text.PlainText
    }
    component Hint: Label {
        font.pixelSize: 12
        color: Theme.textSecondary
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        Layout.fillWidth: true
    }
    component Header: Label {
        font.family: Theme.secondaryFont
        font.pixelSize: 12
        font.letterSpacing: 0.5
        color: Theme.textSecondary
        textFormat: Text.PlainText
        Layout.leftMargin: 4
    }
    component StatusLine: Label {
        property string key
        text: page.vm.status[key].text
        color: page.toneColor(page.vm.status[key].tone)
        visible: text.length > 0
        font.pixelSize: 13
        wrapMode: Text.WrapAnywhere
        textFormat: Text.PlainText
        Layout.fillWidth: true
    }
    component TestButton: Button {
        property string key
        text: Strings.text("editor.endpoint.test")
        enabled: !page.vm.testing[key]
    }
    component CredentialPicker: ComboBox {
        Layout.fillWidth: true
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 10

            Item { implicitHeight: 10 }

            Header { text: Strings.text("editor.endpoint.general"); Layout.leftMargin: 24 }
            Card {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                ColumnLayout {
                    width: parent.width
                    spacing: 10
                    Caption { text: Strings.text("editor.endpoint.name") }
                    TextField {
                        objectName: "NameEntry"
                        Layout.fillWidth: true
                        placeholderText: Strings.text("editor.endpoint.namePlaceholder")
                        text: page.vm.name
                        onTextEdited: page.vm.name = text
                    }
                    RowLayout {
                        Layout.topMargin: 6
                        Caption { text: Strings.text("editor.endpoint.enabled"); Layout.fillWidth: true }
                        Switch {
                            objectName: "EnabledSwitch"
                            checked: page.vm.endpointEnabled
                            onToggled: page.vm.endpointEnabled = checked
                        }
                    }
                    Hint { text: Strings.text("editor.endpoint.enabledHint") }
                    Caption { text: Strings.text("editor.endpoint.kind"); Layout.topMargin: 6 }
                    ComboBox {
                        objectName: "TypePicker"
                        Layout.fillWidth: true
                        model: page.vm.typeItems
                        currentIndex: page.vm.typeIndex
                        onActivated: index => page.vm.selectType(index)
                    }
                }
            }

            Header { text: Strings.text("editor.endpoint.connection"); Layout.topMargin: 16; Layout.leftMargin: 24 }
            Card {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                ColumnLayout {
                    width: parent.width
                    spacing: 10
                    Caption { text: Strings.text("editor.endpoint.address") }
                    TextField {
                        objectName: "UrlEntry"
                        Layout.fillWidth: true
                        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                        placeholderText: page.vm.urlPlaceholder
                        text: page.vm.url
                        onTextEdited: page.vm.url = text
                    }
                    ColumnLayout {
                        objectName: "CertSection"
                        visible: page.shown.certSection
                        spacing: 6
                        Layout.fillWidth: true
                        Caption { text: Strings.text("editor.endpoint.certificate"); Layout.topMargin: 10 }
                        Hint { text: Strings.text("editor.endpoint.certificateHint") }
                        TestButton { objectName: "TestCertButton"; key: "cert"; onClicked: page.vm.testCertificate() }
                        StatusLine { objectName: "CertStatusLabel"; key: "cert" }
                    }
                }
            }

            Header { text: Strings.text("editor.endpoint.authentication"); Layout.topMargin: 16; Layout.leftMargin: 24 }
            Card {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                ColumnLayout {
                    width: parent.width
                    spacing: 10
                    Caption { text: Strings.text("editor.endpoint.method") }
                    ComboBox {
                        objectName: "AuthMethodPicker"
                        Layout.fillWidth: true
                        model: page.vm.authMethodItems
                        currentIndex: page.vm.authMethodIndex
                        onActivated: index => page.vm.selectAuthMethod(index)
                    }
                    ColumnLayout {
                        objectName: "ApiKeySection"
                        visible: page.shown.apiKeySection
                        spacing: 4
                        Layout.fillWidth: true
                        Caption { text: Strings.text("editor.endpoint.apiKey") }
                        CredentialPicker {
                            objectName: "ApiKeyPicker"
                            model: page.vm.apiKeyItems
                            currentIndex: page.vm.apiKeyIndex
                            onActivated: index => page.vm.pickApiKey(index)
                        }
                    }
                    ColumnLayout {
                        objectName: "IdentitySection"
                        visible: page.shown.identitySection
                        spacing: 4
                        Layout.fillWidth: true
                        Caption { text: Strings.text("editor.endpoint.identity") }
                        CredentialPicker {
                            objectName: "IdentityPicker"
                            model: page.vm.identityItems
                            currentIndex: page.vm.identityIndex
                            onActivated: index => page.vm.pickIdentity(index)
                        }
                    }
                    ColumnLayout {
                        objectName: "IdentitySshTestSection"
                        visible: page.shown.identitySshTestSection
                        spacing: 6
                        Layout.fillWidth: true
                        Caption { text: Strings.text("editor.endpoint.sshTest"); Layout.topMargin: 10 }
                        TestButton {
                            objectName: "TestIdentityConnectionButton"
                            key: "identitySsh"
                            onClicked: page.vm.testIdentitySsh()
                        }
                        StatusLine { objectName: "IdentitySshStatusLabel"; key: "identitySsh" }
                    }
                    ColumnLayout {
                        objectName: "IdentityRdpTestSection"
                        visible: page.shown.identityRdpTestSection
                        spacing: 6
                        Layout.fillWidth: true
                        Caption { text: Strings.text("editor.endpoint.rdpTest"); Layout.topMargin: 10 }
                        TestButton {
                            objectName: "TestIdentityRdpConnectionButton"
                            key: "rdp"
                            onClicked: page.vm.testRdp()
                        }
                        StatusLine { objectName: "IdentityRdpStatusLabel"; key: "rdp" }
                    }
                    ColumnLayout {
                        objectName: "SshKeySection"
                        visible: page.shown.sshKeySection
                        spacing: 6
                        Layout.fillWidth: true
                        Caption { text: Strings.text("editor.endpoint.username") }
                        TextField {
                            objectName: "SshUsernameEntry"
                            Layout.fillWidth: true
                            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                            placeholderText: Strings.text("editor.endpoint.usernamePlaceholder")
                            text: page.vm.sshUsername
                            onTextEdited: page.vm.sshUsername = text
                        }
                        Caption { text: Strings.text("editor.endpoint.sshKey") }
                        CredentialPicker {
                            objectName: "SshKeyPicker"
                            model: page.vm.sshKeyItems
                            currentIndex: page.vm.sshKeyIndex
                            onActivated: index => page.vm.pickSshKey(index)
                        }
                        Hint { text: Strings.text("editor.endpoint.publicKey") }
                        TextArea {
                            objectName: "PublicKeyEditor"
                            Layout.fillWidth: true
                            readOnly: true
                            wrapMode: TextEdit.WrapAnywhere
                            font.family: "monospace"
                            font.pixelSize: 12
                            textFormat: TextEdit.PlainText
                            text: page.vm.publicKeyLine
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Label {
                                objectName: "PublicKeyFingerprintLabel"
                                Layout.fillWidth: true
                                text: page.vm.publicKeyFingerprint
                                color: Theme.textSecondary
                                font.pixelSize: 12
                                elide: Text.ElideMiddle
                                textFormat: Text.PlainText
                            }
                            Button {
                                text: Strings.text("editor.endpoint.copy")
                                enabled: page.vm.publicKeyLine.length > 0
                                onClicked: page.vm.copyPublicKey()
                            }
                        }
                        TestButton { objectName: "TestConnectionButton"; key: "sshKey"; onClicked: page.vm.testSshKey() }
                        StatusLine { objectName: "SshKeyStatusLabel"; key: "sshKey" }
                    }
                }
            }

            ColumnLayout {
                objectName: "HostSshSection"
                visible: page.shown.hostSshSection
                spacing: 10
                Layout.fillWidth: true
                Header { text: Strings.text("editor.endpoint.hostSsh"); Layout.topMargin: 16; Layout.leftMargin: 24 }
                Card {
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    ColumnLayout {
                        width: parent.width
                        spacing: 10
                        Hint { text: Strings.text("editor.endpoint.hostSshHint") }
                        Caption { text: Strings.text("editor.endpoint.port") }
                        TextField {
                            objectName: "HostSshPortEntry"
                            Layout.fillWidth: true
                            inputMethodHints: Qt.ImhDigitsOnly
                            placeholderText: "22"
                            text: page.vm.hostSshPort
                            onTextEdited: page.vm.hostSshPort = text
                        }
                        Caption { text: Strings.text("editor.endpoint.method") }
                        ComboBox {
                            objectName: "HostSshAuthMethodPicker"
                            Layout.fillWidth: true
                            model: page.vm.hostSshMethodItems
                            currentIndex: page.vm.hostSshMethodIndex
                            onActivated: index => page.vm.selectHostSshMethod(index)
                        }
                        ColumnLayout {
                            objectName: "HostSshIdentitySection"
                            visible: page.shown.hostSshIdentitySection
                            spacing: 4
                            Layout.fillWidth: true
                            Caption { text: Strings.text("editor.endpoint.identity") }
                            CredentialPicker {
                                objectName: "HostSshIdentityPicker"
                                model: page.vm.hostSshIdentityItems
                                currentIndex: page.vm.hostSshIdentityIndex
                                onActivated: index => page.vm.pickHostSshIdentity(index)
                            }
                        }
                        ColumnLayout {
                            objectName: "HostSshKeySection"
                            visible: page.shown.hostSshKeySection
                            spacing: 4
                            Layout.fillWidth: true
                            Caption { text: Strings.text("editor.endpoint.username") }
                            TextField {
                                objectName: "HostSshUsernameEntry"
                                Layout.fillWidth: true
                                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                                placeholderText: Strings.text("editor.endpoint.usernamePlaceholder")
                                text: page.vm.hostSshUsername
                                onTextEdited: page.vm.hostSshUsername = text
                            }
                            Caption { text: Strings.text("editor.endpoint.sshKey") }
                            CredentialPicker {
                                objectName: "HostSshKeyPicker"
                                model: page.vm.hostSshKeyItems
                                currentIndex: page.vm.hostSshKeyIndex
                                onActivated: index => page.vm.pickHostSshKey(index)
                            }
                        }
                        TestButton { objectName: "TestHostSshButton"; key: "hostSsh"; onClicked: page.vm.testHostSsh() }
                        StatusLine { objectName: "HostSshStatusLabel"; key: "hostSsh" }
                    }
                }
            }

            Label {
                objectName: "ErrorLabel"
                visible: page.shown.errorLabel
                text: page.vm.errorText
                color: Theme.danger
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                spacing: 10
                Button {
                    objectName: "SaveButton"
                    Layout.fillWidth: true
                    text: Strings.text("editor.endpoint.save")
                    enabled: !page.vm.busy
                    onClicked: page.vm.save()
                }
                Button {
                    objectName: "DeleteButton"
                    visible: page.shown.deleteButton
                    text: Strings.text("editor.endpoint.delete")
                    enabled: !page.vm.busy
                    palette.buttonText: Theme.danger
                    onClicked: page.vm.remove()
                }
            }

            Item { implicitHeight: 20 }
        }
    }
}
