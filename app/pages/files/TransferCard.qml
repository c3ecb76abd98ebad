import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Tollgard
import Tollgard.Controls
import Tollgard.Theme

// The transfer of one file either way: upload or download, the remote path
// (a file row fills it), the local file or the folder downloads go to, start
// and cancel, progress, and the page's status line.
FormCard {
    id: card

    required property FileTransferViewModel viewModel

    title: Strings.text("files.transfer")

    // A dialog that could not be shown (its implementation did not load)
    // says so in the status line instead of doing nothing.
    function openDialog(dialog) {
        if (!FileDialogs.open(dialog)) {
            card.viewModel.fileDialogFailed()
        }
    }

    Caption { text: Strings.text("files.operation") }
    ComboBox {
        objectName: "operationPicker"
        Layout.fillWidth: true
        model: [Strings.text("files.upload"), Strings.text("files.download")]
        currentIndex: card.viewModel.operation
        onActivated: (index) => card.viewModel.operation = index
    }

    Caption { text: Strings.text("files.remotePath") }
    RowLayout {
        Layout.fillWidth: true
        spacing: Theme.spacingSmall
        TextField {
            objectName: "remotePathEntry"
            Layout.fillWidth: true
            // Its hint is an example path, no name.
            Accessible.name: Strings.text("files.remotePath")
            placeholderText: Strings.text("files.remotePathPlaceholder")
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            text: card.viewModel.remotePath
            onTextEdited: card.viewModel.remotePath = text
            onAccepted: card.viewModel.start()
        }
        Button {
            objectName: "browseButton"
            text: Strings.text("files.browse")
            onClicked: card.viewModel.browse()
        }
    }

    ColumnLayout {
        objectName: "uploadSection"
        Layout.fillWidth: true
        visible: card.viewModel.isUpload
        spacing: Theme.spacingXSmall
        Button {
            objectName: "pickFileButton"
            text: Strings.text("files.pickFile")
            onClicked: card.openDialog(fileDialog)
        }
        Label {
            objectName: "selectedFileLabel"
            Layout.fillWidth: true
            visible: text.length > 0
            text: card.viewModel.selectedFileText
            textFormat: Text.PlainText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            font.pixelSize: Theme.fontSizeCaption
            color: Theme.textSecondary
        }
    }

    ColumnLayout {
        objectName: "downloadSection"
        Layout.fillWidth: true
        visible: !card.viewModel.isUpload
        spacing: Theme.spacingXSmall
        Button {
            objectName: "chooseFolderButton"
            text: Strings.text("files.chooseFolder")
            onClicked: card.openDialog(folderDialog)
        }
        Label {
            objectName: "downloadFolderLabel"
            Layout.fillWidth: true
            text: Strings.format("files.saveTo", card.viewModel.downloadFolder)
            textFormat: Text.PlainText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            font.pixelSize: Theme.fontSizeCaption
            color: Theme.textSecondary
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: Theme.spacingSmall
        Button {
            id: startButton
            objectName: "startButton"
            highlighted: true
            busy: card.viewModel.progressShown
            text: card.viewModel.isUpload ? Strings.text("files.startUpload") : Strings.text("files.startDownload")
            onClicked: card.viewModel.start()
        }
        // Cancel goes once the transfer has stopped, and the focus must not
        // go on to what follows (the browser's Up, where another Return
        // would leave the folder): a click leaves the focus where the person
        // was, and a Cancel reached by Tab hands it back to the transfer's
        // own button.
        Button {
            id: cancelButton
            objectName: "cancelTransferButton"
            visible: card.viewModel.progressShown
            focusPolicy: Qt.TabFocus
            text: Strings.text("common.cancel")
            onClicked: card.viewModel.cancelTransfer()
            onVisibleChanged: {
                if (!visible && cancelButton.activeFocus)
                    startButton.forceActiveFocus(Theme.keyboardFocus ? Qt.TabFocusReason : Qt.OtherFocusReason)
            }
        }
    }

    ProgressBar {
        objectName: "transferProgressBar"
        Layout.fillWidth: true
        visible: card.viewModel.progressShown
        from: 0
        to: 1
        value: card.viewModel.progress
    }

    StatusLine {
        objectName: "statusLine"
        text: card.viewModel.statusText
        tone: card.viewModel.statusTone
        busy: card.viewModel.progressShown
        bringsIntoSight: true
    }

    FileDialog {
        id: fileDialog
        title: Strings.text("files.pickFileTitle")
        fileMode: FileDialog.OpenFile
        onAccepted: card.viewModel.pickFile(selectedFile)
    }

    FolderDialog {
        id: folderDialog
        title: Strings.text("files.chooseFolder")
        onAccepted: card.viewModel.chooseDownloadFolder(selectedFolder)
    }
}
