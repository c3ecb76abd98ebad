import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

Page {
    id: page

    required property DockerContainerViewModel viewModel
    readonly property DockerContainerViewModel vm: viewModel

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
    component OutputHeader: RowLayout {
        id: header
        property string title
        property string buttonText
        property bool busy
        property alias buttonName: button.objectName
        signal load()
        Layout.fillWidth: true
        SectionHeader {
            text: header.title
            Layout.alignment: Qt.AlignVCenter
        }
        Button {
            id: button
            text: header.buttonText
            busy: header.busy
            font.pixelSize: Theme.fontSizeCaption
            onClicked: header.load()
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

        ColumnLayout {
            id: scrollContent
            width: Math.min(scroll.availableWidth, Theme.formMaxWidth)
            x: (scroll.availableWidth - width) / 2
            spacing: Theme.spacingLarge

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingLarge
                Layout.leftMargin: Theme.spacingLarge
                Layout.rightMargin: Theme.spacingLarge
                StatusLine {
                    objectName: "unreachableLabel"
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

            ColumnLayout {
                objectName: "containerInfoSection"
                visible: page.vm.objectShown
                spacing: Theme.spacingSmall
                Layout.leftMargin: Theme.spacingLarge
                Layout.rightMargin: Theme.spacingLarge
                SectionHeader { text: Strings.text("docker.container") }
                Card {
                    Layout.fillWidth: true
                    ColumnLayout {
                        width: parent.width
                        spacing: Theme.spacingMedium
                        ObjectInfoRow {
                            caption: Strings.text("docker.image")
                            value: page.vm.image
                            valueName: "imageLabel"
                        }
                        Separator {}
                        ObjectInfoRow {
                            caption: Strings.text("object.state")
                            value: page.vm.stateText
                            valueColor: Theme.toneColor(page.vm.stateTone, Theme.isDark)
                            wraps: true
                            emphasis: true
                            valueName: "statusLabel"
                        }
                    }
                }
            }

            Card {
                objectName: "usageSection"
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
                }
            }

            ObjectActionCard {
                objectName: "actionsSection"
                visible: page.vm.objectShown
                Layout.leftMargin: Theme.spacingLarge
                Layout.rightMargin: Theme.spacingLarge
                title: Strings.text("object.actions")
                group: page.vm.actions
                onStartRequested: page.vm.start()
                onStopRequested: page.vm.stop()
                onRestartRequested: page.vm.restart()
            }

            ColumnLayout {
                spacing: Theme.spacingSmall
                Layout.leftMargin: Theme.spacingLarge
                Layout.rightMargin: Theme.spacingLarge
                OutputHeader {
                    title: Strings.text("docker.logs")
                    buttonText: Strings.text("docker.loadLogs")
                    buttonName: "refreshLogsButton"
                    busy: page.vm.logsLoading
                    onLoad: page.vm.loadLogs()
                }
                Hint { text: Strings.text("docker.logsHint") }
                OutputLinesView {
                    listName: "logsEditor"
                    name: Strings.text("docker.logs")
                    lines: page.vm.logLines
                    placeholder: Strings.text("docker.logsPlaceholder")
                }
            }

            ColumnLayout {
                spacing: Theme.spacingSmall
                Layout.leftMargin: Theme.spacingLarge
                Layout.rightMargin: Theme.spacingLarge
                Layout.bottomMargin: Theme.spacingLarge
                OutputHeader {
                    title: Strings.text("docker.inspection")
                    buttonText: Strings.text("docker.loadInspection")
                    buttonName: "refreshInspectButton"
                    busy: page.vm.inspectionLoading
                    onLoad: page.vm.loadInspection()
                }
                OutputLinesView {
                    listName: "inspectEditor"
                    name: Strings.text("docker.inspection")
                    lines: page.vm.inspectionLines
                    placeholder: Strings.text("docker.inspectionPlaceholder")
                }
            }
        }
    }
}
