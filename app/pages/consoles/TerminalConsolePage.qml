import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Controls
import Tollgard.Theme

Page {
    id: page

    required property TerminalConsoleViewModel viewModel

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ConsoleCommandBar {
            statusText: page.viewModel.statusText
            statusTone: page.viewModel.statusTone
            Keys.onEscapePressed: page.viewModel.leave()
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
