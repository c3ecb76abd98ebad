import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

Page {
    id: page

    required property CredentialEditorViewModel viewModel
    readonly property var vm: viewModel
    // 0 identity, 1 SSH key, 2 API key
    readonly property bool isIdentity: vm.kind === 0
    readonly property bool isSshKey: vm.kind === 1
    readonly property bool isApiKey: vm.kind === 2

    title: vm.title

    component Caption: Label {
        font.family: Theme.secondaryFont
        textFormat: Text.PlainText
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            x: 20
            width: scroll.availableWidth - 40
            spacing: 14

            Item { implicitHeight: 6 }

            Caption { text: Strings.text("credentials.name") }
            TextField {
                objectName: "NameEntry"
                Layout.fillWidth: true
                placeholderText: Strings.text("credentials.namePlaceholder")
                text: page.vm.name
                onTextEdited: page.vm.name = text
            }

            Caption { visible: page.isIdentity; text: Strings.text("credentials.username") }
            TextField {
                objectName: "UsernameEntry"
                visible: page.isIdentity
                Layout.fillWidth: true
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                placeholderText: Strings.text("credentials.usernamePlaceholder")
                text: page.vm.username
                onTextEdited: page.vm.username = text
            }

            Caption {
                visible: !page.isSshKey
                text: page.isApiKey ? Strings.text("credentials.token") : Strings.text("credentials.password")
            }
            RowLayout {
                visible: !page.isSshKey
                Layout.fillWidth: true
                spacing: 6
                TextField {
                    objectName: page.isApiKey ? "TokenEntry" : "PasswordEntry"
                    Layout.fillWidth: true
                    echoMode: page.vm.secretShown ? TextInput.Normal : TextInput.Password
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
                    placeholderText: page.isApiKey ? Strings.text("credentials.tokenPlaceholder")
                                                   : Strings.text("credentials.password")
                    text: page.vm.secret
                    onTextEdited: page.vm.secret = text
                }
                Button {
                    objectName: page.isApiKey ? "TokenRevealButton" : "PasswordRevealButton"
                    text: page.vm.revealText
                    flat: true
                    onClicked: page.vm.toggleReveal()
                }
            }
            Label {
                visible: page.isApiKey
                text: Strings.text("credentials.tokenHint")
                font.pixelSize: 12
                color: Theme.textSecondary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }

            Caption { visible: page.isSshKey; text: Strings.text("credentials.publicKey"); Layout.topMargin: 10 }
            Label {
                visible: page.isSshKey
                text: Strings.text("credentials.publicKeyHint")
                font.pixelSize: 12
                color: Theme.textSecondary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            TextArea {
                objectName: "PublicKeyEditor"
                visible: page.isSshKey
                Layout.fillWidth: true
                readOnly: true
                wrapMode: TextEdit.WrapAnywhere
                font.family: "monospace"
                font.pixelSize: 12
                textFormat: TextEdit.PlainText
                text: page.vm.publicKeyLine
            }
            Label {
                objectName: "PublicKeyFingerprintLabel"
                visible: page.isSshKey
                text: page.vm.publicKeyFingerprint
                font.pixelSize: 12
                color: Theme.textSecondary
                elide: Text.ElideMiddle
                Layout.fillWidth: true
            }
            Button {
                visible: page.isSshKey
                text: Strings.text("credentials.copy")
                onClicked: page.vm.copyPublicKey()
            }

            Button {
                objectName: "SaveButton"
                Layout.topMargin: 20
                Layout.fillWidth: true
                text: Strings.text("credentials.save")
                enabled: !page.vm.busy
                onClicked: page.vm.save()
            }
            Button {
                objectName: "DeleteButton"
                visible: page.vm.editing && !page.vm.quick
                Layout.fillWidth: true
                flat: true
                text: Strings.text("credentials.delete")
                enabled: !page.vm.busy
                palette.buttonText: Theme.danger
                onClicked: page.vm.remove()
            }
            Label {
                objectName: "ErrorLabel"
                visible: page.vm.errorText.length > 0
                text: page.vm.errorText
                color: Theme.danger
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                Layout.fillWidth: true
            }
            Item { implicitHeight: 20 }
        }
    }
}
