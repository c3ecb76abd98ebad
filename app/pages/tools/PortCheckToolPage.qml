import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

// Port check: host and port, the check button, then the outcome with the
// server's greeting below it.
Page {
    id: page

    required property PortCheckToolViewModel viewModel

    FormView {
        anchors.fill: parent
        focus: true

        FormCard {
            focus: true

            // Two fields: each says above it what it is.
            Caption { text: Strings.text("files.host") }
            TextField {
                objectName: "hostEntry"
                Layout.fillWidth: true
                focus: true
                placeholderText: Strings.text("tools.hostPlaceholder")
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                text: page.viewModel.host
                onTextEdited: page.viewModel.host = text
                onAccepted: page.viewModel.check()
            }
            Caption { text: Strings.text("files.port") }
            TextField {
                objectName: "portEntry"
                Layout.fillWidth: true
                inputMethodHints: Qt.ImhDigitsOnly
                text: page.viewModel.port
                onTextEdited: page.viewModel.port = text
                onAccepted: page.viewModel.check()
            }
            Button {
                objectName: "checkButton"
                Layout.fillWidth: true
                text: Strings.text("portCheck.check")
                busy: page.viewModel.checking
                onClicked: page.viewModel.check()
            }
        }

        Card {
            objectName: "resultBorder"
            Layout.fillWidth: true
            visible: page.viewModel.statusText.length > 0

            ColumnLayout {
                width: parent.width
                spacing: Theme.spacingSmall

                StatusLine {
                    bringsIntoSight: true
                    objectName: "statusLabel"
                    text: page.viewModel.statusText
                    tone: page.viewModel.statusTone
                    busy: page.viewModel.checking
                }
                Label {
                    objectName: "bannerLabel"
                    Layout.fillWidth: true
                    visible: page.viewModel.banner.length > 0
                    text: page.viewModel.banner
                    textFormat: Text.PlainText
                    font.family: "monospace"
                    font.pixelSize: Theme.fontSizeCaption
                    color: Theme.textSecondary
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                }
            }
        }
    }
}
