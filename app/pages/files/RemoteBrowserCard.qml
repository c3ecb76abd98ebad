import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Controls
import Tollgard.Theme

// The remote browser of a transfer page: up, the folder shown, the rows, and
// the browser's own error line. Hidden until the first browse.
FormCard {
    id: card

    required property FileTransferViewModel viewModel

    objectName: "browserCard"
    title: Strings.text("files.browser")
    visible: card.viewModel.browserVisible

    RowLayout {
        Layout.fillWidth: true
        spacing: Theme.spacingSmall
        Button {
            objectName: "upButton"
            text: Strings.text("files.up")
            enabled: card.viewModel.upEnabled && !card.viewModel.browsing
            onClicked: card.viewModel.goUp()
        }
        Label {
            objectName: "currentPathLabel"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: card.viewModel.currentPath
            textFormat: Text.PlainText
            font.family: "monospace"
            font.pixelSize: Theme.fontSizeCaption
            color: Theme.textSecondary
            elide: Text.ElideMiddle
        }
        BusyIndicator {
            objectName: "browseBusy"
            Layout.preferredWidth: Theme.iconSizeMedium
            Layout.preferredHeight: Theme.iconSizeMedium
            padding: 0
            running: card.viewModel.browsing
            visible: card.viewModel.browsing
        }
    }

    Label {
        objectName: "browseErrorLabel"
        Layout.fillWidth: true
        visible: text.length > 0
        text: card.viewModel.browseError
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.fontSizeFootnote
        color: Theme.toneColor(Tone.Danger, Theme.isDark)
    }

    Repeater {
        objectName: "entriesView"
        model: card.viewModel.entries
        delegate: RemoteEntryRow {
            Layout.fillWidth: true
            onChosen: (index) => card.viewModel.openEntry(index)
            onPreviewRequested: (index) => card.viewModel.previewEntry(index)
        }
    }

    Label {
        objectName: "emptyFolderLabel"
        visible: card.viewModel.emptyFolderVisible
        text: Strings.text("files.emptyFolder")
        font.pixelSize: Theme.fontSizeFootnote
        color: Theme.textSecondary
    }
}
