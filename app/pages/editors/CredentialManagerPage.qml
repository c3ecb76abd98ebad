import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

Page {
    id: page

    required property CredentialManagerViewModel viewModel
    readonly property var vm: viewModel

    title: vm.title

    component Header: Label {
        font.family: Theme.secondaryFont
        font.pixelSize: 12
        font.letterSpacing: 0.5
        color: Theme.textSecondary
        Layout.topMargin: 16
        Layout.leftMargin: 4
    }
    component Empty: Label {
        font.pixelSize: 13
        color: Theme.textSecondary
    }
    component Row: Card {
        id: row
        required property var modelData
        required property int index
        signal tapped(int index)
        Layout.fillWidth: true
        ColumnLayout {
            width: parent.width
            spacing: 2
            Label {
                text: row.modelData.name
                font.family: Theme.secondaryFont
                textFormat: Text.PlainText
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                text: row.modelData.preview
                font.pixelSize: 12
                color: Theme.textSecondary
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                Layout.fillWidth: true
            }
        }
        TapHandler { onTapped: row.tapped(row.index) }
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            x: 20
            width: scroll.availableWidth - 40
            spacing: 10

            Item { implicitHeight: 10 }
            Label {
                text: Strings.text("credentials.intro")
                font.pixelSize: 12
                color: Theme.textSecondary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                visible: page.vm.status.length > 0
                text: page.vm.status
                color: Theme.danger
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                Layout.fillWidth: true
            }

            Header { text: Strings.text("credentials.identities") }
            Repeater {
                objectName: "IdentitiesList"
                model: page.vm.identities
                delegate: Row { onTapped: index => page.vm.openIdentity(index) }
            }
            Empty { objectName: "IdentitiesEmptyLabel"; visible: page.vm.identities.length === 0; text: Strings.text("credentials.noIdentities") }
            Button { objectName: "AddIdentityButton"; text: Strings.text("credentials.addIdentity"); onClicked: page.vm.addIdentity() }

            Header { text: Strings.text("credentials.sshKeys") }
            Repeater {
                objectName: "SshKeysList"
                model: page.vm.sshKeys
                delegate: Row { onTapped: index => page.vm.openSshKey(index) }
            }
            Empty { objectName: "SshKeysEmptyLabel"; visible: page.vm.sshKeys.length === 0; text: Strings.text("credentials.noSshKeys") }
            Button { objectName: "AddSshKeyButton"; text: Strings.text("credentials.addSshKey"); onClicked: page.vm.addSshKey() }

            Header { text: Strings.text("credentials.apiKeys") }
            Repeater {
                objectName: "ApiKeysList"
                model: page.vm.apiKeys
                delegate: Row { onTapped: index => page.vm.openApiKey(index) }
            }
            Empty { objectName: "ApiKeysEmptyLabel"; visible: page.vm.apiKeys.length === 0; text: Strings.text("credentials.noApiKeys") }
            Button { objectName: "AddApiKeyButton"; text: Strings.text("credentials.addApiKey"); onClicked: page.vm.addApiKey() }
            Item { implicitHeight: 20 }
        }
    }
}
