import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

Page {
    id: page

    required property ProxmoxGuestViewModel viewModel
    readonly property ProxmoxGuestViewModel vm: viewModel

    title: vm.title

    component Separator: Rectangle {
        Layout.fillWidth: true
        implicitHeight: Theme.strokeWidth
        color: Theme.cardStroke
    }
    component GaugeRow: RowLayout {
        id: gaugeRow
        property string caption
        property string value
        property alias gauge: ring
        property alias valueName: valueLabel.objectName
        spacing: Theme.spacingMedium
        CircularGaugeView {
            id: ring
            Layout.preferredWidth: Theme.gaugeSizeSmall
            Layout.preferredHeight: Theme.gaugeSizeSmall
        }
        ColumnLayout {
            spacing: Theme.spacingXXSmall
            Layout.alignment: Qt.AlignVCenter
            Label {
                text: gaugeRow.caption
                font.family: Theme.secondaryFont
                font.weight: Font.DemiBold
            }
            Label {
                id: valueLabel
                text: gaugeRow.value
                color: Theme.textSecondary
                font.pixelSize: Theme.fontSizeCaption
                textFormat: Text.PlainText
            }
        }
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth

        // Tab walks down a page taller than the window: the view follows.
        readonly property FocusReveal focusReveal: FocusReveal {
            scrollView: scroll
            content: guestColumn
        }

        ColumnLayout {
            id: guestColumn
            width: Math.min(scroll.availableWidth, Theme.formMaxWidth)
            x: (scroll.availableWidth - width) / 2
            spacing: Theme.spacingLarge

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingLarge
                Layout.leftMargin: Theme.spacingLarge
                Layout.rightMargin: Theme.spacingLarge
                StatusLine {
                    objectName: "messageLabel"
                    Layout.fillWidth: true
                    text: page.vm.statusText
                    tone: page.vm.statusTone
                }
                Item { Layout.fillWidth: !page.vm.statusText }
                ToolButton {
                    objectName: "refreshButton"
                    text: Icons.refresh
                    Accessible.name: Strings.text("object.refresh")
                    onClicked: page.vm.refresh()
                }
            }

            ColumnLayout {
                objectName: "statusSection"
                visible: page.vm.objectShown
                spacing: Theme.spacingSmall
                Layout.leftMargin: Theme.spacingLarge
                Layout.rightMargin: Theme.spacingLarge
                SectionHeader { text: Strings.text("proxmox.guest.status") }
                Card {
                    Layout.fillWidth: true
                    ColumnLayout {
                        width: parent.width
                        spacing: Theme.spacingMedium
                        ObjectInfoRow {
                            caption: Strings.text("object.state")
                            value: page.vm.stateText
                            valueColor: Theme.toneColor(page.vm.stateTone, Theme.isDark)
                            emphasis: true
                            valueName: "statusLabel"
                        }
                        Separator {}
                        ObjectInfoRow {
                            caption: Strings.text("proxmox.guest.uptime")
                            value: page.vm.uptimeText
                            valueName: "uptimeLabel"
                        }
                        Separator {
                            objectName: "ipSeparator"
                            visible: page.vm.ipShown || page.vm.ipErrorShown
                        }
                        ObjectInfoRow {
                            objectName: "ipRow"
                            visible: page.vm.ipShown
                            caption: Strings.text("proxmox.guest.address")
                            value: page.vm.ipAddress
                            valueName: "ipAddressLabel"
                        }
                        Label {
                            objectName: "ipErrorLabel"
                            visible: page.vm.ipErrorShown
                            Layout.fillWidth: true
                            text: page.vm.ipErrorText
                            color: Theme.toneColor(Tone.Danger, Theme.isDark)
                            font.pixelSize: Theme.fontSizeCaption
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }

            Card {
                objectName: "usageCard"
                visible: page.vm.objectShown
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacingLarge
                Layout.rightMargin: Theme.spacingLarge
                ColumnLayout {
                    width: parent.width
                    spacing: Theme.spacingLarge
                    GaugeRow {
                        caption: Strings.text("dashboard.cpu")
                        value: page.vm.cpuText
                        valueName: "cpuLabel"
                        gauge.objectName: "cpuGauge"
                        gauge.percentage: page.vm.cpuPercentage
                        gauge.gaugeColor: ThemePalette.accentLight
                    }
                    GaugeRow {
                        caption: Strings.text("dashboard.memory")
                        value: page.vm.memoryText
                        valueName: "memoryLabel"
                        gauge.objectName: "memoryGauge"
                        gauge.percentage: page.vm.memoryPercentage
                        gauge.useSeverityRamp: true
                    }
                    GaugeRow {
                        objectName: "swapRow"
                        visible: page.vm.swapShown
                        caption: Strings.text("proxmox.guest.swap")
                        value: page.vm.swapText
                        valueName: "swapLabel"
                        gauge.objectName: "swapGauge"
                        gauge.percentage: page.vm.swapPercentage
                        gauge.useSeverityRamp: true
                    }
                    GaugeRow {
                        objectName: "diskRow"
                        visible: page.vm.diskShown
                        caption: Strings.text("proxmox.guest.disk")
                        value: page.vm.diskText
                        valueName: "diskLabel"
                        gauge.objectName: "diskGauge"
                        gauge.percentage: page.vm.diskPercentage
                        gauge.useSeverityRamp: true
                    }
                }
            }

            ColumnLayout {
                objectName: "historySection"
                visible: page.vm.objectShown
                spacing: Theme.spacingXSmall
                Layout.leftMargin: Theme.spacingLarge
                Layout.rightMargin: Theme.spacingLarge
                Item {
                    Layout.fillWidth: true
                    implicitHeight: chart.implicitHeight
                    UsageHistoryChartView {
                        id: chart
                        objectName: "usageChart"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        samples: page.vm.chartSamples
                    }
                    Label {
                        objectName: "historyCollectingLabel"
                        anchors.centerIn: parent
                        visible: page.vm.historyCollecting
                        text: Strings.text("proxmox.guest.collecting")
                        color: Theme.textSecondary
                        font.pixelSize: Theme.fontSizeCaption
                    }
                }
                RowLayout {
                    spacing: Theme.spacingMedium
                    Label {
                        text: Strings.text("dashboard.cpu")
                        color: chart.cpuColor
                        font.pixelSize: Theme.fontSizeTiny
                    }
                    Label {
                        text: Strings.text("proxmox.guest.ram")
                        color: chart.ramColor
                        font.pixelSize: Theme.fontSizeTiny
                    }
                }
            }

            ColumnLayout {
                objectName: "actionsSection"
                visible: page.vm.objectShown
                spacing: Theme.spacingSmall
                Layout.leftMargin: Theme.spacingLarge
                Layout.rightMargin: Theme.spacingLarge
                SectionHeader { text: Strings.text("object.actions") }
                Card {
                    Layout.fillWidth: true
                    padding: Theme.spacingXSmall
                    ColumnLayout {
                        width: parent.width
                        spacing: 0
                        ObjectActionButton {
                            objectName: "startButton"
                            text: Strings.text("object.start")
                            tone: Tone.Success
                            enabled: page.vm.actions.startEnabled
                            busy: page.vm.actions.running
                            onClicked: page.vm.start()
                        }
                        Separator {}
                        ObjectActionButton {
                            objectName: "shutdownButton"
                            text: Strings.text("proxmox.guest.shutdown")
                            tone: Tone.Accent
                            enabled: page.vm.actions.stopEnabled
                            busy: page.vm.actions.running
                            onClicked: page.vm.shutdown()
                        }
                        Separator {}
                        ObjectActionButton {
                            objectName: "stopButton"
                            text: Strings.text("object.stop")
                            tone: Tone.Warning
                            enabled: page.vm.actions.stopEnabled
                            busy: page.vm.actions.running
                            onClicked: page.vm.stop()
                        }
                        Separator {}
                        ObjectActionButton {
                            objectName: "rebootButton"
                            text: Strings.text("proxmox.guest.reboot")
                            tone: Tone.Warning
                            enabled: page.vm.actions.stopEnabled
                            busy: page.vm.actions.running
                            onClicked: page.vm.reboot()
                        }
                        Separator { objectName: "consoleSeparator" }
                        ObjectActionButton {
                            objectName: "consoleButton"
                            text: page.vm.consoleCaption
                            tone: Tone.Accent
                            enabled: page.vm.consoleEnabled
                            onClicked: page.vm.openConsole()
                        }
                    }
                }
                StatusLine {
                    objectName: "actionStatusLabel"
                    Layout.fillWidth: true
                    text: page.vm.actions.statusText
                    tone: page.vm.actions.statusTone
                    busy: page.vm.actions.running
                }
            }

            ColumnLayout {
                spacing: Theme.spacingSmall
                Layout.leftMargin: Theme.spacingLarge
                Layout.rightMargin: Theme.spacingLarge
                RowLayout {
                    Layout.fillWidth: true
                    SectionHeader {
                        text: Strings.text("proxmox.guest.config")
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                    }
                    Button {
                        objectName: "refreshConfigButton"
                        text: Strings.text("proxmox.guest.loadConfig")
                        busy: page.vm.configLoading
                        font.pixelSize: Theme.fontSizeCaption
                        onClicked: page.vm.loadConfig()
                    }
                }
                Hint { text: Strings.text("proxmox.guest.configHint") }
                OutputLinesView {
                    listName: "configEditor"
                    name: Strings.text("proxmox.guest.config")
                    lines: page.vm.configLines
                    placeholder: Strings.text("proxmox.guest.configPlaceholder")
                }
            }

            GuestSshPanel {
                panel: page.vm.guestSsh
                Layout.leftMargin: Theme.spacingLarge
                Layout.rightMargin: Theme.spacingLarge
                Layout.bottomMargin: Theme.spacingLarge
            }
        }
    }
}
