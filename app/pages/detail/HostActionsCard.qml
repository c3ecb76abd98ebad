import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

// The console, RDP, restart and shut-down buttons of the detail page, with
// the hint that says why one is disabled and the outcome of the last power
// action.
Card {
    id: card

    required property HostActionsViewModel actions

    ColumnLayout {
        width: parent.width
        spacing: Theme.spacingSmall

        EmphasisLabel {
            text: Strings.text("detail.actions.title")
            font.pixelSize: Theme.fontSizeFootnote
            color: Theme.textSecondary
        }

        Flow {
            Layout.fillWidth: true
            spacing: Theme.spacingSmall

            Button {
                objectName: "consoleButton"
                visible: card.actions.consoleVisible
                enabled: card.actions.consoleEnabled
                text: Strings.text("detail.actions.console")
                onClicked: card.actions.openConsole()
            }
            Button {
                id: rdpButton
                objectName: "rdpButton"
                visible: card.actions.rdpVisible
                enabled: card.actions.rdpEnabled
                text: Strings.text("detail.actions.rdp")
                onClicked: rdpSizes.open()

                // The desktop size of the session, asked first.
                Menu {
                    id: rdpSizes
                    objectName: "rdpSizeMenu"
                    y: rdpButton.height
                    MenuItem {
                        objectName: "rdpAutomatic"
                        text: Strings.text("detail.rdp.automatic")
                        onTriggered: card.actions.openRdp(0)
                    }
                    MenuItem {
                        text: Strings.text("detail.rdp.fullHd")
                        onTriggered: card.actions.openRdp(1)
                    }
                    MenuItem {
                        text: Strings.text("detail.rdp.ultraHd")
                        onTriggered: card.actions.openRdp(2)
                    }
                }
            }
            Button {
                objectName: "restartHostButton"
                visible: card.actions.powerVisible
                enabled: card.actions.powerEnabled
                busy: card.actions.actionRunning
                text: Strings.text("detail.actions.restart")
                onClicked: card.actions.restartHost()
            }
            DangerButton {
                objectName: "shutdownHostButton"
                visible: card.actions.powerVisible
                enabled: card.actions.powerEnabled
                busy: card.actions.actionRunning
                text: Strings.text("detail.actions.shutdown")
                onClicked: card.actions.shutdownHost()
            }
        }

        Hint {
            objectName: "consoleHintLabel"
            visible: text.length > 0 && card.actions.consoleVisible
            text: card.actions.consoleHint
        }
        Hint {
            objectName: "rdpHintLabel"
            visible: text.length > 0 && card.actions.rdpVisible
            text: card.actions.rdpHint
        }
        Hint {
            objectName: "powerHintLabel"
            visible: text.length > 0 && card.actions.powerVisible
            text: card.actions.powerHint
        }
        StatusLine {
            objectName: "powerStatusLabel"
            text: card.actions.actionStatusText
            tone: card.actions.actionStatusTone
        }
    }
}
