import QtQuick
import QtQuick.Dialogs
import Tollgard

// The window's file dialogs for one page's file request: the open or the
// save dialog opens when the view model asks and every way it ends answers
// the request: a file, closed, or failed when the dialog could not be shown.
// The dialog is the desktop's own where the platform theme offers one (the
// portal), else Qt Quick's.
Item {
    id: root

    required property FileRequest request
    property string openTitle
    property string saveTitle

    function show() {
        let dialog = null
        // Without a suggestion a dialog starts where it was left (or at home).
        const folder = root.request.suggestedFolder
        if (root.request.kind === FileRequest.Open) {
            if (folder.toString() !== "")
                openDialog.currentFolder = folder
            dialog = openDialog
        } else if (root.request.kind === FileRequest.Save) {
            if (folder.toString() !== "")
                saveDialog.currentFolder = folder
            saveDialog.selectedFile = root.request.suggestedFile
            dialog = saveDialog
        } else {
            return
        }
        if (!FileDialogs.open(dialog)) {
            root.request.failed()
        }
    }

    Connections {
        target: root.request
        function onChanged() { root.show() }
    }

    FileDialog {
        id: openDialog
        title: root.openTitle
        fileMode: FileDialog.OpenFile
        onAccepted: root.request.chosen(selectedFile)
        onRejected: root.request.closed()
    }

    FileDialog {
        id: saveDialog
        title: root.saveTitle
        fileMode: FileDialog.SaveFile
        // Qt Quick's own save dialog would label its accept button "Open".
        acceptLabel: Strings.text("fileDialog.save")
        // The page asks before it replaces a file, whichever dialog is shown.
        options: FileDialog.DontConfirmOverwrite
        onAccepted: root.request.chosen(selectedFile)
        onRejected: root.request.closed()
    }
}
