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
        width: Math.min(parent.width - 80, 360) // intrinsic: the lock page's own column
        spacing: 20 // intrinsic: the lock page's own column

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: Icons.lock
            font.family: Theme.iconFont
            font.pixelSize: 48 // intrinsic: the lock glyph, the one this large
            color: Theme.textPrimary
        }

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: page.viewModel.title
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontSizeLarge
            color: Theme.textPrimary
        }

        TextField {
            id: password
            objectName: "lockPassword"
            Accessible.name: Strings.text("lock.passwordName")
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 260 // intrinsic: the lock page's own column
            echoMode: TextInput.Password
            placeholderText: Strings.text("lock.password")
            readOnly: page.viewModel.busy
            focus: true
            onAccepted: if (!page.viewModel.busy) page.unlock()
        }

        Button {
            objectName: "lockUnlock"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 180 // intrinsic: the lock page's own column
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
