import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Controls
import Tollgard.Theme

// A stored identity to fill the login, then the user name and the masked
// password as they will be sent. Enter browses.
ColumnLayout {
    id: fields

    required property FileTransferViewModel viewModel
    // The password the page keeps (the view model's own property).
    property string password
    signal passwordEdited(string text)

    Layout.fillWidth: true
    spacing: Theme.spacingSmall

    IdentityPicker {
        viewModel: fields.viewModel
    }
    Caption { text: Strings.text("files.username") }
    TextField {
        objectName: "usernameEntry"
        Layout.fillWidth: true
        placeholderText: Strings.text("files.usernamePlaceholder")
        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        text: fields.viewModel.username
        onTextEdited: fields.viewModel.username = text
        onAccepted: fields.viewModel.browse()
    }
    Caption { text: Strings.text("files.password") }
    TextField {
        objectName: "passwordEntry"
        Accessible.name: Strings.text("files.password")
        Layout.fillWidth: true
        echoMode: TextInput.Password
        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
        text: fields.password
        onTextEdited: fields.passwordEdited(text)
        onAccepted: fields.viewModel.browse()
    }
}
