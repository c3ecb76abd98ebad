import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

// One file or folder of a remote listing: a glyph, the name with a file's
// size below it, and a preview button for files that look like text. A tap
// or Enter on the row opens a folder or takes a file's path.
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

    padding: 0
    topPadding: Theme.spacingXSmall
    bottomPadding: Theme.spacingXSmall
    onClicked: row.chosen(row.index)
    Keys.onReturnPressed: row.chosen(row.index)
    Keys.onEnterPressed: row.chosen(row.index)
    Accessible.name: row.name

    // On the row's own edge: the rows lie close together.
    FocusRing {
        anchors.margins: 0
        shown: row.visualFocus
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
                wrapMode: Text.WrapAnywhere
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
            onClicked: row.previewRequested(row.index)
        }
    }
}
