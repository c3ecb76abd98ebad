import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

Page {
    id: page

    required property SearchViewModel viewModel

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        TextField {
            objectName: "searchQuery"
            Layout.fillWidth: true
            placeholderText: Strings.text("search.prompt")
            text: page.viewModel.query
            onTextEdited: page.viewModel.query = text
        }

        RowLayout {
            spacing: 8
            BusyIndicator {
                running: page.viewModel.busy
                visible: running
                implicitWidth: 20
                implicitHeight: 20
            }
            Label {
                text: page.viewModel.status
                textFormat: Text.PlainText
                color: Theme.textSecondary
            }
        }

        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 8
            model: page.viewModel.results

            delegate: Card {
                required property string name
                required property string address
                required property bool demo

                width: ListView.view.width
                padding: 12
                leftPadding: 16
                rightPadding: 16

                ColumnLayout {
                    width: parent.width
                    spacing: 2

                    RowLayout {
                        spacing: 8
                        Label {
                            text: name
                            textFormat: Text.PlainText
                            font.bold: true
                            color: Theme.textPrimary
                            elide: Text.ElideRight
                        }
                        Label {
                            visible: demo
                            text: Strings.text("search.demo")
                            color: Theme.accent
                            font.pixelSize: 11
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        text: address
                        textFormat: Text.PlainText
                        color: Theme.textSecondary
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
