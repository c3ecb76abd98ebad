import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard

Page {
    id: page

    required property PlaceholderViewModel viewModel

    background: Rectangle { color: page.palette.window }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 16

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: page.viewModel.title
            textFormat: Text.PlainText
            font.pixelSize: 24
            font.bold: true
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: page.viewModel.text
            textFormat: Text.PlainText
            color: page.palette.placeholderText
        }
        Button {
            objectName: "openSearch"
            Layout.alignment: Qt.AlignHCenter
            text: Strings.text("common.search")
            onClicked: page.viewModel.openSearch()
        }
    }
}
