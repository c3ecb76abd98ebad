import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Controls
import Tollgard.Theme

// Backup: what a backup holds and what it leaves out, the password, export
// and import, and the one status line, in the card of the action it tells of. The file dialogs open when the view
// model asks for a file and hand the answer back.
Page {
    id: page

    required property BackupViewModel viewModel

    title: page.viewModel.title

    FormView {
        anchors.fill: parent
        firstField: passwordEntry

        FormCard {
            Hint {
                objectName: "introLabel"
                text: Strings.text("backup.intro")
            }
            Hint {
                objectName: "coverageLabel"
                text: Strings.text("backup.coverage")
            }

            Caption { text: Strings.text("backup.password") }
            TextField {
                id: passwordEntry
                objectName: "passwordEntry"
                Layout.fillWidth: true
                focus: true
                echoMode: TextInput.Password
                placeholderText: Strings.text("backup.passwordPlaceholder")
                text: page.viewModel.password
                onTextEdited: page.viewModel.password = text
                onAccepted: page.viewModel.exportBackup()
            }
            Hint {
                text: Strings.format("backup.passwordHint", page.viewModel.minimumPasswordLength)
            }

            Button {
                objectName: "exportButton"
                Layout.fillWidth: true
                text: Strings.text("backup.export")
                busy: page.viewModel.exporting
                onClicked: page.viewModel.exportBackup()
            }
            // The page's one status line shows in the card of the action it
            // tells of, right under the button that started it.
            StatusLine {
                objectName: "exportStatusLine"
                Layout.fillWidth: true
                text: page.viewModel.statusOfExport ? page.viewModel.statusText : ""
                tone: page.viewModel.statusTone
                busy: page.viewModel.exporting
                bringsIntoSight: true
            }
        }

        FormCard {
            Hint {
                objectName: "importNoteLabel"
                text: page.viewModel.hasPendingFile ? Strings.text("backup.pendingFile")
                                                    : Strings.text("backup.importNote")
            }
            DangerButton {
                objectName: "importButton"
                Layout.fillWidth: true
                text: Strings.text("backup.import")
                busy: page.viewModel.importing
                onClicked: page.viewModel.importBackup()
            }
            StatusLine {
                objectName: "importStatusLine"
                Layout.fillWidth: true
                text: page.viewModel.statusOfExport ? "" : page.viewModel.statusText
                tone: page.viewModel.statusTone
                busy: page.viewModel.importing
                bringsIntoSight: true
            }
        }
    }

    FileRequestDialogs {
        request: page.viewModel.fileRequest
        openTitle: Strings.text("backup.openTitle")
        saveTitle: Strings.text("backup.saveTitle")
    }
}
