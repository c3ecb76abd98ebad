import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

// Whois: the query and the lookup button, the outcome, then the server's
// reply as it came, in a read-only text that scrolls; all from the top of
// the page down, the outcome and the reply right under the form.
Page {
    id: page

    required property WhoisToolViewModel viewModel

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.spacingLarge
        spacing: Theme.spacingMedium

        Card {
            objectName: "whoisForm"
            focus: true
            Layout.fillWidth: true
            Layout.maximumWidth: Theme.formMaxWidth
            Layout.alignment: Qt.AlignHCenter

            ColumnLayout {
                width: parent.width
                spacing: Theme.spacingMedium

                TextField {
                    objectName: "queryEntry"
                    Layout.fillWidth: true
                    focus: true
                    placeholderText: Strings.text("whois.placeholder")
                    Accessible.name: Strings.text("whois.query")
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                    text: page.viewModel.query
                    onTextEdited: page.viewModel.query = text
                    onAccepted: page.viewModel.lookup()
                }
                Button {
                    objectName: "lookupButton"
                    Layout.fillWidth: true
                    text: Strings.text("whois.lookup")
                    busy: page.viewModel.lookingUp
                    onClicked: page.viewModel.lookup()
                }
            }
        }

        StatusLine {
            bringsIntoSight: true
            objectName: "statusLabel"
            Layout.maximumWidth: Theme.formMaxWidth
            Layout.alignment: Qt.AlignHCenter
            text: page.viewModel.statusText
            tone: page.viewModel.statusTone
            busy: page.viewModel.lookingUp
        }

        ScrollView {
            id: reply
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumWidth: Theme.formMaxWidth
            Layout.alignment: Qt.AlignHCenter
            visible: page.viewModel.response.length > 0

            TextArea {
                objectName: "resultEditor"
                Accessible.name: Strings.text("whois.answer")
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                font.family: "monospace"
                font.pixelSize: Theme.fontSizeTiny
                text: page.viewModel.response
            }
        }

        // Takes the room below while there is no reply, so that the form
        // and the outcome stay at the top rather than spread over the page.
        Item {
            Layout.fillHeight: true
            visible: !reply.visible
        }
    }
}
