import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

Page {
    id: page

    required property LockPageViewModel viewModel

    function unlock() {
        page.viewModel.unlock(password.text)
        password.clear()
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 360)
        spacing: 20

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: Icons.lock
            font.family: Theme.iconFont
            font.pixelSize: 48
            color: Theme.textPrimary
        }

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: page.viewModel.title
            textFormat: Text.PlainText
            font.pixelSize: 20
            color: Theme.textPrimary
        }

        TextField {
            id: password
            objectName: "lockPassword"
            Accessible.name: Strings.text("lock.passwordName")
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 260
            echoMode: TextInput.Password
            placeholderText: Strings.text("lock.password")
            readOnly: page.viewModel.busy
            focus: true
            onAccepted: if (!page.viewModel.busy) page.unlock()
        }

        Button {
            objectName: "lockUnlock"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 180
            text: Strings.text("lock.unlock")
            busy: page.viewModel.busy
            onClicked: page.unlock()
        }

        StatusLine {
            objectName: "lockStatus"
            text: page.viewModel.statusText
            tone: page.viewModel.statusTone
        }
    }
}
