import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

Page {
    id: page

    required property RemoteFilePreviewViewModel viewModel

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Label {
            objectName: "truncationNotice"
            Layout.fillWidth: true
            visible: page.viewModel.cut
            leftPadding: Theme.spacingLarge
            rightPadding: Theme.spacingLarge
            topPadding: Theme.spacingSmall
            bottomPadding: Theme.spacingSmall
            text: Strings.format("files.previewCut", 200)
            font.pixelSize: Theme.fontSizeCaption
            color: Theme.textSecondary
            wrapMode: Text.Wrap
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            TextArea {
                objectName: "previewContent"
                Accessible.name: Strings.text("files.preview")
                focus: true
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                font.family: "monospace"
                font.pixelSize: Theme.fontSizeCaption
                padding: Theme.spacingLarge
                color: page.viewModel.binary ? Theme.textSecondary : Theme.textPrimary
                text: page.viewModel.binary ? Strings.text("files.previewBinary") : page.viewModel.content
                background: null
            }
        }
    }
}
