import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
ApplicationWindow {
    width: 1100
    height: 720
    visible: true
    color: "#e8ebf2"
    font.family: "Inter"
    font.pixelSize: 14
    component Card: Rectangle {
        radius: 12
        color: "white"
        border.width: 1
        border.color: "#dde1ea"
    }
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        RowLayout {
            Layout.fillWidth: true
            Label { Layout.fillWidth: true; text: "Dashboard"; font.family: "Inter Display"; font.pixelSize: 32 }
            Button { text: "Add endpoint" }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Repeater {
                model: ["Endpoints", "Online", "Offline"]
                delegate: Card {
                    required property string modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: 72
                    ColumnLayout {
                        anchors.fill: parent
                        anchors.margins: 14
                        spacing: 4
                        Label { text: modelData; font.pixelSize: 13; color: "#6b7280" }
                        RowLayout {
                            spacing: 6
                            Rectangle { width: 10; height: 10; radius: 5; color: "#3b82f6" }
                            Label { text: "0"; font.family: "Inter Display"; font.pixelSize: 22 }
                        }
                    }
                }
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Column {
                anchors.centerIn: parent
                spacing: 8
                Label { anchors.horizontalCenter: parent.horizontalCenter; text: "No endpoints yet"; font.pixelSize: 18 }
                Label { anchors.horizontalCenter: parent.horizontalCenter; text: "Add an endpoint to see it here."; color: "#6b7280" }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 16
            spacing: 16
            Card {
                implicitWidth: 268
                implicitHeight: 56
                radius: 28
                Row {
                    anchors.centerIn: parent
                    Repeater {
                        model: [["", "Dashboard"], ["", "Tools"], ["", "Settings"]]
                        delegate: Column {
                            required property var modelData
                            width: 84
                            Label { anchors.horizontalCenter: parent.horizontalCenter; text: modelData[0]; font.family: "Material Icons"; font.pixelSize: 18; color: "#2563eb" }
                            Label { anchors.horizontalCenter: parent.horizontalCenter; text: modelData[1]; font.pixelSize: 11; color: "#2563eb" }
                        }
                    }
                }
            }
            Card {
                implicitWidth: 56
                implicitHeight: 56
                radius: 28
                Label { anchors.centerIn: parent; text: ""; font.family: "Material Icons"; font.pixelSize: 18 }
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        z: 1000
        color: "#e8ebf2"
        Label { anchors.centerIn: parent; text: "Tollgard"; font.pixelSize: 28; color: "#6b7280" }
    }
}
