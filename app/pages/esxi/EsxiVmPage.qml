import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

Page {
    id: page

    required property EsxiVmViewModel viewModel
    readonly property EsxiVmViewModel vm: viewModel

    title: vm.title

    component Separator: Rectangle {
        Layout.fillWidth: true
        implicitHeight: Theme.strokeWidth
        color: Theme.cardStroke
    }
    // One device of the machine: its label, a value or state at the end, and
    // a detail line under them when the device has one.
    component DeviceRow: Card {
        id: device
        property string title
        property string value
        property color valueColor: Theme.textSecondary
        property string detail
        property bool detailWraps: false
        width: parent ? parent.width : implicitWidth
        ColumnLayout {
            width: parent.width
            spacing: Theme.spacingXSmall
            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacingMedium
                Label {
                    Layout.fillWidth: true
                    text: device.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.textPrimary
                }
                Label {
                    Layout.alignment: Qt.AlignTop
                    text: device.value
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.fontSizeCaption
                    color: device.valueColor
                }
            }
            Label {
                Layout.fillWidth: true
                visible: device.detail.length > 0
                text: device.detail
                textFormat: Text.PlainText
                font.pixelSize: device.detailWraps ? Theme.fontSizeFootnote : Theme.fontSizeCaption
                color: Theme.textSecondary
                wrapMode: device.detailWraps ? Text.Wrap : Text.NoWrap
                elide: device.detailWraps ? Text.ElideNone : Text.ElideRight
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
                    objectName: "unavailableLabel"
                    Layout.fillWidth: true
                    text: page.vm.statusText
                    tone: page.vm.statusTone
                }
                ToolButton {
                    objectName: "refreshButton"
                    text: Icons.refresh
                    Accessible.name: Strings.text("object.refresh")
                    onClicked: page.vm.refresh()
                }
            }

            Column {
                objectName: "statusSection"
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
                            valueName: "powerStateLabel"
                        }
                        Separator {}
                        ObjectInfoRow {
                            caption: Strings.text("dashboard.cpu")
                            value: page.vm.cpuText
                            valueName: "cpuUsageLabel"
                        }
                        Separator {}
                        ObjectInfoRow {
                            caption: Strings.text("dashboard.memory")
                            value: page.vm.memoryText
                            valueName: "memoryLabel"
                        }
                        Separator {}
                        ObjectInfoRow {
                            caption: Strings.text("hyperv.uptime")
                            value: page.vm.uptimeText
                            valueName: "uptimeLabel"
                        }
                    }
                }
            }

            Column {
                objectName: "hardwareSection"
                visible: page.vm.objectShown
                width: parent.width
                spacing: Theme.spacingSmall
                SectionHeader {
                    width: parent.width
                    text: Strings.text("esxiVm.hardware")
                }
                Card {
                    width: parent.width
                    ColumnLayout {
                        width: parent.width
                        spacing: Theme.spacingMedium
                        ObjectInfoRow {
                            caption: Strings.text("esxiVm.guestOs")
                            value: page.vm.guestOsText
                            valueName: "guestOsLabel"
                        }
                        Separator {}
                        ObjectInfoRow {
                            caption: Strings.text("esxiVm.tools")
                            value: page.vm.toolsText
                            wraps: true
                            valueName: "toolsLabel"
                        }
                        Separator {}
                        ObjectInfoRow {
                            caption: Strings.text("dashboard.cpu")
                            value: page.vm.vcpuText
                            valueName: "vcpuLabel"
                        }
                        Separator {}
                        ObjectInfoRow {
                            caption: Strings.text("dashboard.memory")
                            value: page.vm.configuredMemoryText
                            valueName: "configuredMemoryLabel"
                        }
                        Separator {}
                        ObjectInfoRow {
                            caption: Strings.text("esxiVm.videoMemory")
                            value: page.vm.videoMemoryText
                            valueName: "videoMemoryLabel"
                        }
                        Separator {
                            objectName: "vmPathSeparator"
                            visible: page.vm.vmPathShown
                        }
                        ObjectInfoRow {
                            objectName: "vmPathRow"
                            visible: page.vm.vmPathShown
                            caption: Strings.text("esxiVm.vmPath")
                            value: page.vm.vmPathText
                            valueName: "vmPathLabel"
                        }
                        Separator {
                            objectName: "notesSeparator"
                            visible: page.vm.notesShown
                        }
                        ColumnLayout {
                            objectName: "notesSection"
                            visible: page.vm.notesShown
                            Layout.fillWidth: true
                            spacing: Theme.spacingXSmall
                            Label {
                                text: Strings.text("esxiVm.notes")
                                color: Theme.textSecondary
                            }
                            Label {
                                objectName: "notesLabel"
                                Layout.fillWidth: true
                                text: page.vm.notesText
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: Theme.fontSizeFootnote
                                color: Theme.textPrimary
                            }
                        }
                    }
                }
                Column {
                    objectName: "disksStack"
                    width: parent.width
                    spacing: Theme.spacingSmall
                    Repeater {
                        model: page.vm.disks
                        delegate: DeviceRow {
                            required property string label
                            required property string sizeText
                            title: label
                            value: sizeText
                        }
                    }
                }
                Column {
                    objectName: "networkAdaptersStack"
                    width: parent.width
                    spacing: Theme.spacingSmall
                    Repeater {
                        model: page.vm.networkAdapters
                        delegate: DeviceRow {
                            required property string label
                            required property string portGroup
                            required property string stateText
                            required property int stateTone
                            title: label
                            value: stateText
                            valueColor: Theme.toneColor(stateTone, Theme.isDark)
                            detail: portGroup
                            detailWraps: true
                        }
                    }
                }
                Column {
                    objectName: "cdromDrivesStack"
                    width: parent.width
                    spacing: Theme.spacingSmall
                    Repeater {
                        model: page.vm.cdromDrives
                        delegate: DeviceRow {
                            required property string label
                            required property string mediaText
                            required property string stateText
                            required property int stateTone
                            title: label
                            value: stateText
                            valueColor: Theme.toneColor(stateTone, Theme.isDark)
                            detail: mediaText
                        }
                    }
                }
            }

            Column {
                objectName: "usageSection"
                visible: page.vm.objectShown
                width: parent.width
                spacing: Theme.spacingSmall
                SectionHeader {
                    width: parent.width
                    text: Strings.text("esxiVm.usageHistory")
                }
                Item {
                    width: parent.width
                    implicitHeight: usageChart.implicitHeight
                    UsageHistoryChartView {
                        id: usageChart
                        objectName: "usageChart"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        samples: page.vm.usageSamples
                    }
                    Label {
                        objectName: "usageCollectingLabel"
                        anchors.centerIn: parent
                        visible: page.vm.collecting
                        text: Strings.text("esxiVm.collecting")
                        font.pixelSize: Theme.fontSizeCaption
                        color: Theme.textSecondary
                    }
                }
                RowLayout {
                    spacing: Theme.spacingMedium
                    Label {
                        text: Strings.text("dashboard.cpu")
                        font.pixelSize: Theme.fontSizeTiny
                        color: usageChart.cpuColor
                    }
                    Label {
                        text: Strings.text("dashboard.memory")
                        font.pixelSize: Theme.fontSizeTiny
                        color: usageChart.ramColor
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
                            text: Strings.text("hyperv.shutdown")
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
                            text: Strings.text("hyperv.reboot")
                            tone: Tone.Warning
                            enabled: page.vm.actions.stopEnabled
                            busy: page.vm.actions.running
                            onClicked: page.vm.reboot()
                        }
                        Separator {}
                        ObjectActionButton {
                            objectName: "vncButton"
                            text: Strings.text("hyperv.openConsole")
                            tone: Tone.Accent
                            enabled: page.vm.consoleEnabled
                            busy: page.vm.consoleBusy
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

            // The guest's Docker host: shown whatever the host's poll finds.
            GuestSshPanel {
                width: parent.width
                panel: page.vm.guestSsh
            }
        }
    }
}
