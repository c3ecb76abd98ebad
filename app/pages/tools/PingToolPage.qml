import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

// Ping: the host and the start/stop button, the run's statistics, then a
// line per probe with the newest on top.
Page {
    id: page

    required property PingToolViewModel viewModel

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

        Card {
            objectName: "statsBorder"
            Layout.fillWidth: true
            Layout.maximumWidth: Theme.formMaxWidth
            Layout.alignment: Qt.AlignHCenter
            visible: page.viewModel.statsVisible

            Label {
                objectName: "statsLabel"
                width: parent.width
                text: page.viewModel.statsText
                font.pixelSize: Theme.fontSizeFootnote
                wrapMode: Text.Wrap
            }
        }

        ListView {
            objectName: "resultsList"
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
