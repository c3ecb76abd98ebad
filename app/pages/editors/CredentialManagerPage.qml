import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

Page {
    id: page

    required property CredentialManagerViewModel viewModel
    readonly property var vm: viewModel

    title: vm.title

    component Empty: Hint {}
    // A stored identity or key: a tap, or Enter or Space while it has the
    // keyboard focus, opens it.
    component Row: RowCard {
        id: row
        required property var modelData
        required property int index
        signal tapped(int index)
        Layout.fillWidth: true
        padding: Theme.spacingLarge
        Accessible.name: row.modelData.name
        onClicked: row.tapped(row.index)
        contentItem: ColumnLayout {
            spacing: Theme.spacingXXSmall
            Label {
                text: row.modelData.name
                font.family: Theme.secondaryFont
                textFormat: Text.PlainText
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Hint {
                text: row.modelData.preview
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                wrapMode: Text.NoWrap
            }
        }
    }

    FormView {
        anchors.fill: parent
        columnSpacing: Theme.spacingSmall

        Hint { text: Strings.text("credentials.intro") }
        StatusLine {
            objectName: "statusLine"
            text: page.vm.statusText
            tone: page.vm.statusTone
        }

        SectionHeader { text: Strings.text("credentials.identities"); Layout.topMargin: Theme.spacingLarge }
        Repeater {
            objectName: "identitiesList"
            model: page.vm.identities
            delegate: Row { onTapped: index => page.vm.openIdentity(index) }
        }
        Empty { objectName: "identitiesEmpty"; visible: page.vm.identities.length === 0; text: Strings.text("credentials.noIdentities") }
        Button { objectName: "addIdentityButton"; focus: true; text: Strings.text("credentials.addIdentity"); onClicked: page.vm.addIdentity() }

        SectionHeader { text: Strings.text("credentials.sshKeys"); Layout.topMargin: Theme.spacingLarge }
        Repeater {
            objectName: "sshKeysList"
            model: page.vm.sshKeys
            delegate: Row { onTapped: index => page.vm.openSshKey(index) }
        }
        Empty { objectName: "sshKeysEmpty"; visible: page.vm.sshKeys.length === 0; text: Strings.text("credentials.noSshKeys") }
        Button { objectName: "addSshKeyButton"; text: Strings.text("credentials.addSshKey"); onClicked: page.vm.addSshKey() }

        SectionHeader { text: Strings.text("credentials.apiKeys"); Layout.topMargin: Theme.spacingLarge }
        Repeater {
            objectName: "apiKeysList"
            model: page.vm.apiKeys
            delegate: Row { onTapped: index => page.vm.openApiKey(index) }
        }
        Empty { objectName: "apiKeysEmpty"; visible: page.vm.apiKeys.length === 0; text: Strings.text("credentials.noApiKeys") }
        Button { objectName: "addApiKeyButton"; text: Strings.text("credentials.addApiKey"); onClicked: page.vm.addApiKey() }
    }
}
