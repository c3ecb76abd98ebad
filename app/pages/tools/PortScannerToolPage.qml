import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

// Port scanner: the host, common ports or a typed range, the scan button
// with its progress, then the outcome and a line per open port.
Page {
    id: page

    required property PortScannerToolViewModel viewModel

    FormView {
        anchors.fill: parent
        focus: true

        FormCard {
            focus: true

            TextField {
                objectName: "hostEntry"
                Layout.fillWidth: true
                focus: true
                placeholderText: Strings.text("tools.hostPlaceholder")
                Accessible.name: Strings.text("files.host")
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                text: page.viewModel.host
                onTextEdited: page.viewModel.host = text
                onAccepted: page.viewModel.scan()
            }
            RowLayout {
                spacing: Theme.spacingSmall
                RadioButton {
                    objectName: "commonPortsRadio"
                    text: Strings.text("portScanner.common")
                    checked: !page.viewModel.rangeMode
                    onToggled: page.viewModel.rangeMode = !checked
                }
                RadioButton {
                    objectName: "rangeRadio"
                    text: Strings.text("portScanner.range")
                    checked: page.viewModel.rangeMode
                    onToggled: page.viewModel.rangeMode = checked
                }
            }
            TextField {
                objectName: "rangeEntry"
                Layout.fillWidth: true
                visible: page.viewModel.rangeMode
                placeholderText: Strings.text("portScanner.rangePlaceholder")
                Accessible.name: Strings.text("portScanner.range")
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                text: page.viewModel.range
                onTextEdited: page.viewModel.range = text
                onAccepted: page.viewModel.scan()
            }
            Hint {
                objectName: "rangeHintLabel"
                visible: page.viewModel.rangeMode
                text: page.viewModel.rangeHint
            }
            Button {
                objectName: "scanButton"
                Layout.fillWidth: true
                text: Strings.text("portScanner.scan")
                busy: page.viewModel.scanning
                onClicked: page.viewModel.scan()
            }
            ProgressBar {
                objectName: "scanProgress"
                Layout.fillWidth: true
                visible: page.viewModel.scanning
                value: page.viewModel.progress
            }
        }

        StatusLine {
            bringsIntoSight: true
            objectName: "statusLabel"
            Layout.leftMargin: Theme.spacingXSmall
            Layout.rightMargin: Theme.spacingXSmall
            text: page.viewModel.statusText
            tone: page.viewModel.statusTone
            busy: page.viewModel.scanning
        }

        Repeater {
            model: page.viewModel.rows

            delegate: Card {
                required property string line

                Layout.fillWidth: true
                padding: Theme.spacingMedium

                Label {
                    width: parent.width
                    text: line
                    textFormat: Text.PlainText
                    font.family: "monospace"
                    font.pixelSize: Theme.fontSizeFootnote
                    color: Theme.textPrimary
                }
            }
        }
    }
}
