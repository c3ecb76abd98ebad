import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

// Traceroute: the host and the start/stop button, then a line per hop
// in time-to-live order.
Page {
    id: page

    required property TracerouteToolViewModel viewModel

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.spacingLarge
        spacing: Theme.spacingMedium

        Card {
            // A focus scope: the host field takes the focus with the page.
            focus: true
            Layout.fillWidth: true
            Layout.maximumWidth: Theme.formMaxWidth
            Layout.alignment: Qt.AlignHCenter

            ColumnLayout {
                width: parent.width
                spacing: Theme.spacingMedium

                TextField {
                    objectName: "hostEntry"
                    Layout.fillWidth: true
                    focus: true
                    readOnly: page.viewModel.running
                    placeholderText: Strings.text("tools.hostPlaceholder")
                    Accessible.name: Strings.text("files.host")
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                    text: page.viewModel.host
                    onTextEdited: page.viewModel.host = text
                    onAccepted: page.viewModel.startStop()
                }
                Button {
                    objectName: "startStopButton"
                    Layout.fillWidth: true
                    text: page.viewModel.startStopText
                    onClicked: page.viewModel.startStop()
                }
            }
        }

        ListView {
            objectName: "hopList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumWidth: Theme.formMaxWidth
            Layout.alignment: Qt.AlignHCenter
            clip: true
            spacing: Theme.spacingXSmall
            model: page.viewModel.rows
            ScrollBar.vertical: ScrollBar {}

            delegate: Label {
                required property string line
                required property int tone

                width: ListView.view.width
                text: line
                textFormat: Text.PlainText
                font.family: "monospace"
                font.pixelSize: Theme.fontSizeFootnote
                color: Theme.toneColor(tone, Theme.isDark)
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            }
        }
    }
}
