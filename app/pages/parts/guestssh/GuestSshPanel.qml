import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

// How a page reaches a guest over SSH: the setup form (address, SSH key with
// a user name or an identity, test, save, remove) until a connection is
// saved, then the connection's section: the guest's Docker containers, or
// whatever the page puts inside (a Windows guest's processes, sites and
// databases), with a button back to the form.
ColumnLayout {
    id: root

    required property GuestSshPanelViewModel panel
    // Object names start with it: "dockerHostEntry", "connectionHostEntry".
    property string namePrefix: panel.listsContainers ? "docker" : "connection"
    // The connection's section of a page that lists the guest's data itself.
    default property alias dataContent: dataColumn.data

    objectName: namePrefix + "Section"
    Layout.fillWidth: true
    spacing: Theme.spacingSmall

    component FormField: TextField {
        Layout.fillWidth: true
        onAccepted: root.panel.save()
    }

    SectionHeader {
        Layout.fillWidth: true
        text: Strings.text(root.panel.listsContainers ? "guestSsh.dockerTitle" : "guestSsh.windowsTitle")
    }

    Card {
        objectName: root.namePrefix + "SetupSection"
        Layout.fillWidth: true
        visible: root.panel.setupShown

        ColumnLayout {
            width: parent.width
            spacing: Theme.spacingMedium

            Hint { Layout.fillWidth: true; text: Strings.text("guestSsh.setupHint") }
            Caption { text: Strings.text("guestSsh.address") }
            FormField {
                objectName: root.namePrefix + "HostEntry"
                placeholderText: Strings.text("guestSsh.addressHint")
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhUrlCharactersOnly
                text: root.panel.host
                onTextEdited: root.panel.host = text
            }
            Caption { text: Strings.text("guestSsh.method") }
            ComboBox {
                objectName: root.namePrefix + "AuthMethodPicker"
                Layout.fillWidth: true
                model: root.panel.methodLabels
                currentIndex: root.panel.methodIndex
                onActivated: index => root.panel.methodIndex = index
            }
            ColumnLayout {
                objectName: root.namePrefix + "SshKeySection"
                Layout.fillWidth: true
                spacing: Theme.spacingMedium
                visible: root.panel.methodIndex === 0

                Caption { text: Strings.text("guestSsh.username") }
                FormField {
                    objectName: root.namePrefix + "UsernameEntry"
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
                    text: root.panel.username
                    onTextEdited: root.panel.username = text
                }
                Caption { text: Strings.text("guestSsh.sshKey") }
                CredentialPicker {
                    pickerName: root.namePrefix + "SshKeyPicker"
                    choice: root.panel.sshKeyChoice
                }
                Hint {
                    Layout.fillWidth: true
                    visible: root.panel.publicKey.length > 0
                    text: Strings.text("guestSsh.publicKey")
                }
                RowLayout {
                    Layout.fillWidth: true
                    visible: root.panel.publicKey.length > 0
                    spacing: Theme.spacingSmall
                    TextArea {
                        objectName: root.namePrefix + "PublicKeyEditor"
                        Accessible.name: Strings.text("credentials.publicKey")
                        Layout.fillWidth: true
                        readOnly: true
                        wrapMode: TextEdit.WrapAnywhere
                        font.family: "monospace"
                        font.pixelSize: Theme.fontSizeCaption
                        textFormat: TextEdit.PlainText
                        text: root.panel.publicKey
                    }
                    Button {
                        objectName: root.namePrefix + "CopyPublicKeyButton"
                        Layout.alignment: Qt.AlignTop
                        text: Strings.text("guestSsh.copy")
                        onClicked: root.panel.copyPublicKey()
                    }
                }
            }
            ColumnLayout {
                objectName: root.namePrefix + "IdentitySection"
                Layout.fillWidth: true
                spacing: Theme.spacingMedium
                visible: root.panel.methodIndex === 1

                Caption { text: Strings.text("guestSsh.identity") }
                CredentialPicker {
                    pickerName: root.namePrefix + "IdentityPicker"
                    choice: root.panel.identityChoice
                }
            }
            StatusLine {
                objectName: root.namePrefix + "TestStatusLabel"
                text: root.panel.testLine.text
                tone: root.panel.testLine.tone
                busy: root.panel.testLine.testing
            }
            Flow {
                Layout.fillWidth: true
                spacing: Theme.spacingSmall
                TestButton {
                    objectName: root.namePrefix + "TestButton"
                    busy: root.panel.testLine.testing
                    onClicked: root.panel.test()
                }
                Button {
                    objectName: root.namePrefix + "SaveButton"
                    text: Strings.text("guestSsh.save")
                    busy: root.panel.busy
                    onClicked: root.panel.save()
                }
                DangerButton {
                    objectName: root.namePrefix + "RemoveButton"
                    text: Strings.text("guestSsh.remove")
                    visible: root.panel.removeVisible
                    busy: root.panel.busy
                    onClicked: root.panel.remove()
                }
            }
        }
    }

    ColumnLayout {
        objectName: root.panel.listsContainers ? "dockerContainersSection" : "connectionDataSection"
        Layout.fillWidth: true
        visible: !root.panel.setupShown
        spacing: Theme.spacingSmall

        Button {
            objectName: root.panel.listsContainers ? "editDockerSettingsButton" : "editConnectionSettingsButton"
            text: Strings.text("guestSsh.editSettings")
            flat: true
            onClicked: root.panel.editSettings()
        }
        ColumnLayout {
            objectName: "dockerContainerList"
            Layout.fillWidth: true
            visible: root.panel.listsContainers
            spacing: Theme.spacingSmall
            Repeater {
                model: root.panel.containers
                delegate: ContainerCard {
                    id: card
                    required property int index
                    Layout.fillWidth: true
                    onClicked: root.panel.openContainer(card.index)
                }
            }
        }
        Label {
            objectName: "dockerContainersStatusLabel"
            Layout.fillWidth: true
            visible: root.panel.listsContainers && root.panel.containersStatusText.length > 0
            text: root.panel.containersStatusText
            textFormat: Text.PlainText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            color: Theme.toneColor(root.panel.containersStatusTone, Theme.isDark)
        }
        ColumnLayout {
            id: dataColumn
            Layout.fillWidth: true
            spacing: Theme.spacingSmall
        }
    }
}
