import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Tollgard
import Tollgard.Controls
import Tollgard.Theme

// The RDP console: the status line and five commands above the remote
// desktop (only while its session is live; Try again once it failed or ended). Full screen hides the commands, fills the screen with the window
// and shows one round button to come back.
Page {
    id: page

    required property RdpConsoleViewModel viewModel
    property int windowVisibilityBefore: Window.Windowed

    Connections {
        target: page.viewModel
        function onFullScreenChanged() {
            const window = page.Window.window
            if (!window)
                return
            if (page.viewModel.fullScreen) {
                page.windowVisibilityBefore = window.visibility
                window.visibility = Window.FullScreen
            } else if (window.visibility === Window.FullScreen) {
                window.visibility = page.windowVisibilityBefore === Window.FullScreen
                                    ? Window.Windowed : page.windowVisibilityBefore
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ConsoleCommandBar {
            statusText: page.viewModel.statusText
            statusTone: page.viewModel.statusTone
            Keys.onEscapePressed: page.viewModel.leave()
            visible: (page.viewModel.statusText.length > 0) || !page.viewModel.fullScreen
            Button {
                id: retryButton
                objectName: "consoleRetry"
                visible: page.viewModel.retryOffered && !page.viewModel.fullScreen
                Layout.minimumWidth: implicitWidth
                text: Strings.text("console.retry")
                onClicked: page.viewModel.retry()
            }
            Button {
                id: firstCommand
                objectName: "resetZoom"
                visible: !page.viewModel.fullScreen
                enabled: page.viewModel.live
                Layout.minimumWidth: implicitWidth
                text: Strings.text("rdp.zoom")
                onClicked: page.viewModel.resetZoom()
            }
            Button {
                objectName: "paste"
                visible: !page.viewModel.fullScreen
                enabled: page.viewModel.live
                Layout.minimumWidth: implicitWidth
                text: Strings.text("console.paste")
                onClicked: page.viewModel.pasteClipboard()
            }
            Button {
                objectName: "rightClick"
                visible: !page.viewModel.fullScreen
                enabled: page.viewModel.live
                Layout.minimumWidth: implicitWidth
                text: Strings.text("console.rightClick")
                onClicked: page.viewModel.rightClick()
            }
            Button {
                objectName: "moreCommands"
                visible: !page.viewModel.fullScreen
                enabled: page.viewModel.live
                Layout.minimumWidth: implicitWidth
                text: "\u22ef"
                Accessible.name: Strings.text("console.moreCommands")
                onClicked: commands.open()

                Menu {
                    id: commands
                    MenuItem {
                        objectName: "ctrlAltDel"
                        text: Strings.text("rdp.ctrlAltDel")
                        onTriggered: page.viewModel.ctrlAltDel()
                    }
                    MenuItem {
                        objectName: "fullScreen"
                        text: Strings.text("rdp.fullScreen")
                        onTriggered: page.viewModel.enterFullScreen()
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
            visible: !page.viewModel.fullScreen
            text: Strings.format("console.leaveHint", Strings.text("console.leaveKey"))
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.fontSizeCaption
            color: Theme.textSecondary
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ConsoleWebView {
                anchors.fill: parent
                consoleViewModel: page.viewModel
                commands: page.viewModel.fullScreen ? exitFullScreen
                          : retryButton.visible ? retryButton : firstCommand
            }

            // Drawn over the desktop, only in full screen.
            RoundButton {
                id: exitFullScreen
                objectName: "exitFullScreen"
                visible: page.viewModel.fullScreen
                anchors.top: parent.top
                anchors.topMargin: 10 // intrinsic: where the round button floats over the desktop
                anchors.horizontalCenter: parent.horizontalCenter
                width: 36 // intrinsic: the round button's own size
                height: width
                radius: width / 2
                padding: 0
                text: "\u2715"
                font.pixelSize: Theme.iconSizeSmall
                Accessible.name: Strings.text("rdp.exitFullScreen")
                ToolTip.visible: hovered
                ToolTip.text: Strings.text("rdp.exitFullScreen")
                contentItem: Text {
                    text: exitFullScreen.text
                    font: exitFullScreen.font
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: exitFullScreen.radius
                    color: Qt.rgba(0, 0, 0, 179 / 255)
                }
                onClicked: page.viewModel.exitFullScreen()
            }
        }
    }
}
