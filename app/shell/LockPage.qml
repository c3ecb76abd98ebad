import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard

Page {
    id: page

    required property LockPageViewModel viewModel

    function unlock() {
        page.viewModel.unlock(password.text)
        password.clear()
    }

    background: Rectangle { color: page.palette.window }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 360)
        spacing: 20

        // A padlock: shackle over body.
        Item {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 48
            implicitHeight: 56

            Rectangle {
                x: 10; y: 0
                width: 28; height: 34
                radius: 14
                color: "transparent"
                border.width: 6
                border.color: page.palette.windowText
            }
            Rectangle {
                y: 22
                width: 48; height: 34
                radius: 6
                color: page.palette.windowText
            }
        }

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: page.viewModel.title
            textFormat: Text.PlainText
            font.pixelSize: 20
            color: page.palette.windowText
        }

        TextField {
            id: password
            objectName: "lockPassword"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 260
            echoMode: TextInput.Password
            placeholderText: Strings.text("lock.password")
            enabled: !page.viewModel.busy
            focus: true
            onAccepted: page.unlock()
        }

        Button {
            objectName: "lockUnlock"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 180
            text: Strings.text("lock.unlock")
            enabled: !page.viewModel.busy
            onClicked: page.unlock()
        }

        Label {
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            visible: page.viewModel.errorVisible
            text: page.viewModel.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#E5484D"
            font.pixelSize: 13
        }
    }
}
