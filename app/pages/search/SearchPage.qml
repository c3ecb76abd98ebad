import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard

Page {
    id: page

    required property SearchViewModel viewModel

    background: Rectangle { color: page.palette.window }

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
                color: page.palette.placeholderText
            }
        }

        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 8
            model: page.viewModel.results

            delegate: Rectangle {
                required property string name
                required property string address
                required property bool demo

                width: ListView.view.width
                height: 56
                radius: 10
                color: page.palette.base

                ColumnLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    spacing: 2

                    RowLayout {
                        Label {
                            text: name
                            textFormat: Text.PlainText
                            font.bold: true
                            elide: Text.ElideRight
                        }
                        Label {
                            visible: demo
                            text: Strings.text("search.demo")
                            color: page.palette.highlight
                            font.pixelSize: 11
                        }
                    }
                    Label {
                        text: address
                        textFormat: Text.PlainText
                        color: page.palette.placeholderText
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
            }
        }
    }
}
