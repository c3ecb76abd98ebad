import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

Page {
    id: page

    required property HyperVVmViewModel viewModel
    readonly property HyperVVmViewModel vm: viewModel

    title: vm.title

    component Separator: Rectangle {
        width: parent ? parent.width : 0
        Layout.fillWidth: true
        implicitHeight: Theme.strokeWidth
        color: Theme.cardStroke
    }
    // The buttons' texts take the theme's tones (success, accent, warning),
    // not one fixed colour per role for both appearances: no colour reads at
    // 4.5:1 on both the light card (white) and the dark one (#1E2836), at
    // best about 3.9:1 on each, while every tone reads at 4.5:1 or more on
    // its own appearance's card.
    component ActionButton: Button {
        id: button
        property int tone: Tone.Neutral
        width: parent ? parent.width : implicitWidth
        textColor: enabled ? Theme.toneColor(tone, Theme.isDark) : Theme.disabled
        contentItem: Text {
            text: button.text
            font: button.font
            color: button.textColor
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: "transparent"
            radius: Theme.radiusMedium
            FocusRing {
                shown: button.visualFocus
                focused: button.activeFocus
                shapeRadius: parent.radius
            }
        }
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth

        // Tab walks down content taller than the window: the view follows.
        readonly property FocusReveal focusReveal: FocusReveal {
            scrollView: scroll
            content: scrollContent
        }

        Column {
            id: scrollContent
            width: Math.min(scroll.availableWidth, Theme.formMaxWidth) - 2 * Theme.spacingLarge
            x: (scroll.availableWidth - width) / 2
            topPadding: Theme.spacingLarge
            bottomPadding: Theme.spacingLarge
            spacing: Theme.spacingLarge

            RowLayout {
                width: parent.width
                StatusLine {
                    objectName: "vmMessageLabel"
                    text: page.vm.statusText
                    tone: page.vm.statusTone
                }
                Item { Layout.fillWidth: true }
                ToolButton {
                    objectName: "refreshButton"
                    text: Icons.refresh
                    Accessible.name: Strings.text("object.refresh")
                    onClicked: page.vm.refresh()
                }
            }

            Column {
                objectName: "vmDetailsSection"
                visible: page.vm.objectShown
                width: parent.width
                spacing: Theme.spacingSmall
                SectionHeader {
                    width: parent.width
                    text: Strings.text("hyperv.vm")
                }
                Card {
                    width: parent.width
                    ColumnLayout {
                        width: parent.width
                        spacing: Theme.spacingMedium
                        ObjectInfoRow {
                            caption: Strings.text("object.state")
                            value: page.vm.stateText
                            valueColor: Theme.toneColor(page.vm.stateTone, Theme.isDark)
                            wraps: true
                            emphasis: true
                            valueName: "vmStateLabel"
                        }
                        Separator {}
                        ObjectInfoRow {
                            caption: Strings.text("dashboard.cpu")
                            value: page.vm.cpuText
                            valueName: "vmCpuLabel"
                        }
                        Separator {}
                        ObjectInfoRow {
                            caption: Strings.text("dashboard.memory")
                            value: page.vm.memoryText
                            valueName: "vmMemoryLabel"
                        }
                        Separator {}
                        ObjectInfoRow {
                            caption: Strings.text("hyperv.uptime")
                            value: page.vm.uptimeText
                            valueName: "vmUptimeLabel"
                        }
                    }
                }
            }

            Column {
                objectName: "actionsSection"
                visible: page.vm.objectShown
                width: parent.width
                spacing: Theme.spacingSmall
                SectionHeader {
                    width: parent.width
                    text: Strings.text("object.actions")
                }
                Card {
                    width: parent.width
                    padding: Theme.spacingXSmall
                    Column {
                        width: parent.width
                        ActionButton {
                            objectName: "startButton"
                            text: Strings.text("object.start")
                            tone: Tone.Success
                            enabled: page.vm.actions.startEnabled
                            busy: page.vm.actions.running
                            onClicked: page.vm.start()
                        }
                        Separator {}
                        ActionButton {
                            objectName: "shutdownButton"
                            text: Strings.text("hyperv.shutdown")
                            tone: Tone.Accent
                            enabled: page.vm.actions.stopEnabled
                            busy: page.vm.actions.running
                            onClicked: page.vm.shutdown()
                        }
                        Separator {}
                        ActionButton {
                            objectName: "stopButton"
                            text: Strings.text("object.stop")
                            tone: Tone.Warning
                            enabled: page.vm.actions.stopEnabled
                            busy: page.vm.actions.running
                            onClicked: page.vm.stop()
                        }
                        Separator {}
                        ActionButton {
                            objectName: "rebootButton"
                            text: Strings.text("hyperv.reboot")
                            tone: Tone.Warning
                            enabled: page.vm.actions.stopEnabled
                            busy: page.vm.actions.running
                            onClicked: page.vm.reboot()
                        }
                        Separator {}
                        ActionButton {
                            objectName: "consoleButton"
                            text: Strings.text("hyperv.openConsole")
                            tone: Tone.Accent
                            enabled: page.vm.consoleEnabled
                            onClicked: page.vm.openConsole()
                        }
                    }
                }
                StatusLine {
                    objectName: "actionStatusLabel"
                    width: parent.width
                    text: page.vm.actions.statusText
                    tone: page.vm.actions.statusTone
                    busy: page.vm.actions.running
                }
            }

            // The machine's Windows guest: its SSH target, then what it runs.
            GuestSshPanel {
                width: parent.width
                panel: page.vm.guestSsh

                ProcessListSection {
                    id: processesSection
                    objectName: "processesSection"
                    Layout.fillWidth: true
                    list: page.vm.guestProcesses
                }

                ColumnLayout {
                    objectName: "sitesSection"
                    Layout.fillWidth: true
                    visible: page.vm.guestSitesVisible
                    spacing: Theme.spacingSmall
                    EmphasisLabel {
                        Layout.fillWidth: true
                        text: Strings.text("detail.iis.title")
                        font.pixelSize: Theme.fontSizeHeadline
                        color: Theme.textPrimary
                    }
                    Repeater {
                        objectName: "siteCardsStack"
                        model: page.vm.guestSites
                        delegate: IisSiteCard {
                            Layout.fillWidth: true
                        }
                    }
                }

                ColumnLayout {
                    objectName: "databasesSection"
                    Layout.fillWidth: true
                    visible: page.vm.guestDatabasesVisible
                    spacing: Theme.spacingSmall
                    EmphasisLabel {
                        Layout.fillWidth: true
                        text: Strings.text("detail.mssql.title")
                        font.pixelSize: Theme.fontSizeHeadline
                        color: Theme.textPrimary
                    }
                    DatabaseListCard {
                        Layout.fillWidth: true
                        model: page.vm.guestDatabases
                    }
                }

                StatusLine {
                    objectName: "connectionDataMessageLabel"
                    Layout.fillWidth: true
                    text: page.vm.guestMessage
                    tone: page.vm.guestMessageTone
                }
            }
        }
    }

    KillProcessOverlay {
        anchors.fill: parent
        list: page.vm.guestProcesses
        opener: processesSection.opener
    }
}
