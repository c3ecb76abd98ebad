import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

Page {
    id: page

    required property TerminalConsoleViewModel viewModel

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacingLarge
            Layout.rightMargin: Theme.spacingLarge
            // The commands keep clear of the title bar and the console
            // below; with the label's own 4 the status sits 10 in.
            Layout.topMargin: Theme.spacingCompact
            Layout.bottomMargin: Theme.spacingCompact
            spacing: Theme.spacingSmall
            Keys.onEscapePressed: page.viewModel.leave()

            Label {
                objectName: "consoleStatus"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingXSmall
                Layout.bottomMargin: Theme.spacingXSmall
                visible: (page.viewModel.statusText.length > 0)
                text: page.viewModel.statusText
                textFormat: Text.PlainText
                color: Theme.toneColor(page.viewModel.statusTone, Theme.isDark)
                font.pixelSize: Theme.fontSizeBody
                wrapMode: Text.Wrap
            }
            Item {
                Layout.fillWidth: true
                visible: !(page.viewModel.statusText.length > 0)
            }
            Button {
                id: retryButton
                objectName: "consoleRetry"
                visible: page.viewModel.retryOffered
                Layout.minimumWidth: implicitWidth
                text: Strings.text("console.retry")
                onClicked: page.viewModel.retry()
            }
            Button {
                id: firstCommand
                objectName: "zoomIn"
                Layout.minimumWidth: implicitWidth
                text: Strings.text("console.zoomIn")
                onClicked: page.viewModel.zoomIn()
            }
            Button {
                objectName: "zoomOut"
                Layout.minimumWidth: implicitWidth
                text: Strings.text("console.zoomOut")
                onClicked: page.viewModel.zoomOut()
            }
        }

        Label {
            objectName: "consoleLeaveHint"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacingLarge
            Layout.rightMargin: Theme.spacingLarge
            Layout.bottomMargin: Theme.spacingXSmall
            text: Strings.format("console.leaveHint", Strings.text("console.leaveKey"))
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.fontSizeCaption
            color: Theme.textSecondary
        }

        ConsoleWebView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            consoleViewModel: page.viewModel
            commands: retryButton.visible ? retryButton : firstCommand
        }
    }
}
