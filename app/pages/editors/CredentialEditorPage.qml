import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

Page {
    id: page

    required property CredentialEditorViewModel viewModel
    readonly property var vm: viewModel
    // 0 identity, 1 SSH key, 2 API key
    readonly property bool isIdentity: vm.kind === 0
    readonly property bool isSshKey: vm.kind === 1
    readonly property bool isApiKey: vm.kind === 2

    title: vm.title

    // A text field of the form: Enter saves.
    component FormField: TextField {
        Layout.fillWidth: true
        onAccepted: page.vm.save()
    }

    FormView {
        anchors.fill: parent

        FormCard {
            Caption { text: Strings.text("credentials.name") }
            FormField {
                objectName: "nameEntry"
                focus: true
                placeholderText: Strings.text("credentials.namePlaceholder")
                text: page.vm.name
                onTextEdited: page.vm.name = text
            }

            Caption { visible: page.isIdentity; text: Strings.text("credentials.username") }
            FormField {
                objectName: "usernameEntry"
                visible: page.isIdentity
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
                spacing: Theme.spacingSmall
                FormField {
                    objectName: page.isApiKey ? "tokenEntry" : "passwordEntry"
                    echoMode: page.vm.secretShown ? TextInput.Normal : TextInput.Password
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
                    // The caption is above the row, not beside the field.
                    Accessible.name: page.isApiKey ? Strings.text("credentials.token")
                                                   : Strings.text("credentials.password")
                    placeholderText: page.isApiKey ? Strings.text("credentials.tokenPlaceholder") : ""
                    text: page.vm.secret
                    onTextEdited: page.vm.secret = text
                }
                Button {
                    objectName: page.isApiKey ? "tokenRevealButton" : "passwordRevealButton"
                    text: page.vm.revealText
                    onClicked: page.vm.toggleReveal()
                }
            }
            Hint {
                visible: page.isApiKey
                text: Strings.text("credentials.tokenHint")
            }

            Caption { visible: page.isSshKey; text: Strings.text("credentials.publicKey") }
            Hint {
                visible: page.isSshKey
                text: Strings.text("credentials.publicKeyHint")
            }
            TextArea {
                objectName: "publicKeyEditor"
                Accessible.name: Strings.text("credentials.publicKey")
                visible: page.isSshKey
                Layout.fillWidth: true
                readOnly: true
                wrapMode: TextEdit.WrapAnywhere
                font.family: "monospace"
                font.pixelSize: Theme.fontSizeCaption
                textFormat: TextEdit.PlainText
                text: page.vm.publicKeyLine
            }
            Hint {
                objectName: "publicKeyFingerprint"
                visible: page.isSshKey
                text: page.vm.publicKeyFingerprint
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                wrapMode: Text.NoWrap
            }
            Button {
                objectName: "copyPublicKeyButton"
                visible: page.isSshKey
                text: Strings.text("credentials.copy")
                onClicked: page.vm.copyPublicKey()
            }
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
                text: Strings.text("credentials.save")
                busy: page.vm.busy
                onClicked: page.vm.save()
            }
            DangerButton {
                objectName: "deleteButton"
                visible: page.vm.editing && !page.vm.quick
                text: Strings.text("credentials.delete")
                busy: page.vm.busy
                onClicked: page.vm.remove()
            }
        }
    }
}
