import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Controls
import Tollgard.Theme

// The stored identities of a transfer page, with the button that adds one
// without leaving the page, and the hint when none is stored.
ColumnLayout {
    id: picker

    required property FileTransferViewModel viewModel
    property bool showHint: true

    Layout.fillWidth: true
    spacing: Theme.spacingXSmall

    Caption { text: Strings.text("files.identity") }
    CredentialPicker {
        pickerName: "identityPicker"
        choice: picker.viewModel.identityChoice
        noneText: Strings.text("files.identityNone")
        addText: Strings.text("files.addIdentity")
        addName: "addIdentityButton"
    }
    Label {
        objectName: "noIdentitiesLabel"
        Layout.fillWidth: true
        visible: picker.showHint && picker.viewModel.noIdentitiesVisible
        text: Strings.text("files.noIdentities")
        wrapMode: Text.Wrap
        font.pixelSize: Theme.fontSizeCaption
        color: Theme.toneColor(Tone.Warning, Theme.isDark)
    }
}
