import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Controls
import Tollgard.Theme

// Quick RDP: a host, a stored identity and a desktop size; connect opens the
// remote desktop, which asks about the server's certificate itself.
Page {
    id: page

    required property QuickRdpViewModel viewModel

    title: page.viewModel.title

    FormView {
        anchors.fill: parent
        firstField: hostEntry

        FormCard {
            Hint { text: Strings.text("quick.rdpIntro") }

            Caption { text: Strings.text("files.host") }
            TextField {
                id: hostEntry
                objectName: "hostEntry"
                Layout.fillWidth: true
                focus: true
                placeholderText: Strings.text("quick.rdpHostPlaceholder")
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                text: page.viewModel.host
                onTextEdited: page.viewModel.host = text
                onAccepted: page.viewModel.connectDesktop()
            }

            Caption { text: Strings.text("files.identity") }
            CredentialPicker {
                pickerName: "identityPicker"
                choice: page.viewModel.identityChoice
                noneText: Strings.text("files.identityNone")
                addText: Strings.text("files.addIdentity")
                addName: "addIdentityButton"
            }
            Label {
                objectName: "noIdentitiesLabel"
                Layout.fillWidth: true
                visible: page.viewModel.noIdentitiesVisible
                text: Strings.text("quick.noIdentities")
                wrapMode: Text.Wrap
                font.pixelSize: Theme.fontSizeCaption
                color: Theme.toneColor(Tone.Warning, Theme.isDark)
            }

            Caption { text: Strings.text("quick.size") }
            ComboBox {
                objectName: "resolutionPicker"
                Layout.fillWidth: true
                model: page.viewModel.sizeNames
                currentIndex: page.viewModel.sizeIndex
                onActivated: (index) => page.viewModel.sizeIndex = index
            }

            Button {
                objectName: "connectButton"
                Layout.fillWidth: true
                text: Strings.text("quick.connect")
                onClicked: page.viewModel.connectDesktop()
            }
            StatusLine {
                bringsIntoSight: true
                objectName: "statusLabel"
                Layout.fillWidth: true
                text: page.viewModel.statusText
                tone: page.viewModel.statusTone
            }
        }
    }
}
