import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

// One file or folder of a remote listing: a glyph, the name with a file's
// size below it, and a preview button for files that look like text. A tap,
// Enter or Space on the row opens a folder or takes a file's path. Each row
// is a tab stop; Up and Down move between the rows, Home and End to the
// first and last, Right opens a folder and Left goes up.
ItemDelegate {
    id: row
    objectName: "entryRow"

    required property int index
    required property string name
    required property bool isDirectory
    required property string sizeText
    required property bool showPreview

    signal chosen(int index)
    signal previewRequested(int index)
    // The row `index + by` (clamped) takes the focus.
    signal moveRequested(int index, int by)
    signal upRequested()

    padding: 0
    topPadding: Theme.spacingXSmall
    bottomPadding: Theme.spacingXSmall
    focusPolicy: Qt.StrongFocus
    onClicked: row.chosen(row.index)
    Keys.onReturnPressed: row.chosen(row.index)
    Keys.onEnterPressed: row.chosen(row.index)
    Keys.onUpPressed: row.moveRequested(row.index, -1)
    Keys.onDownPressed: row.moveRequested(row.index, 1)
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Home)
            row.moveRequested(row.index, -row.index)
        else if (event.key === Qt.Key_End)
            row.moveRequested(row.index, 1000000)
        else if (event.key === Qt.Key_Right && row.isDirectory)
            row.chosen(row.index)
        else if (event.key === Qt.Key_Left || event.key === Qt.Key_Backspace)
            row.upRequested()
        else
            return
        event.accepted = true
    }
    Accessible.role: Accessible.ListItem
    Accessible.name: Strings.format(row.isDirectory ? "files.folderRowName" : "files.fileRowName", row.name)
    Accessible.description: row.sizeText

    // On the row's own edge: the rows lie close together.
    FocusRing {
        anchors.margins: 0
        shown: row.visualFocus
        focused: row.activeFocus
        shapeRadius: Theme.radiusSmall
    }

    contentItem: RowLayout {
        spacing: Theme.spacingSmall

        Label {
            Layout.alignment: Qt.AlignVCenter
            font.family: Theme.iconFont
            font.pixelSize: Theme.iconSizeSmall
            color: row.isDirectory ? Theme.accent : Theme.textSecondary
            text: row.isDirectory ? Icons.folder : Icons.file
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Label {
                objectName: "entryName"
                Layout.fillWidth: true
                text: row.name
                textFormat: Text.PlainText
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                color: Theme.textPrimary
            }
            Label {
                Layout.fillWidth: true
                visible: row.sizeText.length > 0
                text: row.sizeText
                textFormat: Text.PlainText
                font.pixelSize: Theme.fontSizeTiny
                color: Theme.textSecondary
            }
        }
        Button {
            objectName: "previewButton"
            visible: row.showPreview
            text: Strings.text("files.preview")
            flat: true
            font.pixelSize: Theme.fontSizeCaption
            Accessible.name: Strings.format("files.previewName", row.name)
            onClicked: row.previewRequested(row.index)
        }
    }
}
