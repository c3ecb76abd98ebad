import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Controls
import Tollgard.Theme

// The Proxmox VM console (and the ESXi console, which shares the client):
// the status line, four commands for the VNC client (only while its session
// is live; Try again once it failed or ended), the client itself.
Page {
    id: page

    required property VncConsoleViewModel viewModel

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
                objectName: "ctrlAltDel"
                enabled: page.viewModel.live
                Layout.minimumWidth: implicitWidth
                text: Strings.text("console.ctrlAltDel")
                onClicked: page.viewModel.sendCtrlAltDel()
            }
            Button {
                objectName: "toggleZoom"
                enabled: page.viewModel.live
                Layout.minimumWidth: implicitWidth
                text: Strings.text("console.toggleZoom")
                onClicked: page.viewModel.toggleZoom()
            }
            Button {
                objectName: "moreCommands"
                enabled: page.viewModel.live
                Layout.minimumWidth: implicitWidth
                text: "\u22ef"
                Accessible.name: Strings.text("console.moreCommands")
                onClicked: commands.open()

                Menu {
                    id: commands
                    MenuItem {
                        objectName: "rightClick"
                        text: Strings.text("console.rightClick")
                        onTriggered: page.viewModel.rightClick()
                    }
                    MenuItem {
                        objectName: "leftClick"
                        text: Strings.text("console.leftClick")
                        onTriggered: page.viewModel.leftClick()
                    }
                }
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
