import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

// A Linux, Windows or RDP-only host: its statistics card, processes (sorted
// by a tap on a column title; a tap on a row opens the kill panel),
// containers, and on Windows its IIS sites, databases and Hyper-V machines.
Item {
    id: root

    required property HostSectionsViewModel body
    readonly property HostStatsViewModel stats: body.stats

    component SectionTitle: EmphasisLabel {
        font.pixelSize: Theme.fontSizeHeadline
        color: Theme.textPrimary
        Layout.fillWidth: true
    }
    component DetailLine: Label {
        Layout.fillWidth: true
        font.pixelSize: Theme.fontSizeCaption
        color: Theme.textSecondary
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    component MetricCaption: EmphasisLabel {
        font.pixelSize: Theme.fontSizeFootnote
    }

    ScrollView {
        id: scroll
        objectName: "hostSectionPanel"
        anchors.fill: parent
        contentWidth: availableWidth

        // Tab walks down content taller than the window: the view follows.
        readonly property FocusReveal focusReveal: FocusReveal {
            scrollView: scroll
            content: scrollContent
        }

        ColumnLayout {
            id: scrollContent
            width: scroll.availableWidth
            spacing: Theme.spacingLarge

            Item { implicitHeight: 0 }

            Card {
                objectName: "hostOverviewCard"
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacingLarge
                Layout.rightMargin: Theme.spacingLarge
                visible: root.stats.visible

                ColumnLayout {
                    width: parent.width
                    spacing: Theme.spacingLarge

                    SectionTitle { text: Strings.text("detail.stats.title") }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingSmall
                        MetricCaption {
                            text: Strings.text("detail.stats.cpu")
                            color: Theme.toneColor(Tone.Accent, Theme.isDark)
                        }
                        Label {
                            objectName: "cpuModelLabel"
                            Layout.fillWidth: true
                            text: root.stats.cpuTitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: Theme.fontSizeTiny
                            color: Theme.textSecondary
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: Theme.spacingLarge
                            CircularGaugeView {
                                objectName: "hostCpuGauge"
                                Layout.alignment: Qt.AlignTop
                                implicitWidth: Theme.gaugeSizeXLarge
                                implicitHeight: Theme.gaugeSizeXLarge
                                percentage: root.stats.cpuPercent
                                gaugeColor: ThemePalette.accentLight
                            }
                            ColumnLayout {
                                objectName: "cpuCoresStack"
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignVCenter
                                spacing: 5 // intrinsic: the cores' bars stand as close as the gauge beside them allows
                                Repeater {
                                    model: root.stats.cores
                                    delegate: RowLayout {
                                        required property string label
                                        required property double fraction
                                        required property string percentText
                                        Layout.fillWidth: true
                                        spacing: Theme.spacingCompact
                                        Label {
                                            Layout.preferredWidth: 42 // intrinsic: the core name's column
                                            text: label
                                            font.pixelSize: Theme.fontSizeTiny
                                            color: Theme.textSecondary
                                        }
                                        ProgressBar {
                                            Layout.fillWidth: true
                                            value: fraction
                                        }
                                        Label {
                                            Layout.preferredWidth: 36 // intrinsic: the core percentage's column
                                            horizontalAlignment: Text.AlignRight
                                            text: percentText
                                            font.pixelSize: Theme.fontSizeTiny
                                            color: Theme.textSecondary
                                        }
                                    }
                                }
                            }
                        }
                        DetailLine {
                            objectName: "cpuBreakdownLabel"
                            text: root.stats.cpuBreakdown
                            font.pixelSize: Theme.fontSizeTiny
                        }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingCompact
                        MetricCaption {
                            text: Strings.text("detail.stats.load")
                            color: Theme.toneColor(Tone.Warning, Theme.isDark)
                        }
                        Item {
                            Layout.fillWidth: true
                            implicitHeight: chart.implicitHeight
                            LoadHistoryChartView {
                                id: chart
                                objectName: "loadHistoryChart"
                                anchors.left: parent.left
                                anchors.right: parent.right
                                samples: root.stats.loadSamples
                            }
                            Label {
                                objectName: "loadHistoryEmptyLabel"
                                anchors.centerIn: parent
                                visible: root.stats.loadHintVisible
                                text: Strings.text("detail.stats.loadHint")
                                font.pixelSize: Theme.fontSizeCaption
                                color: Theme.textSecondary
                            }
                        }
                        DetailLine {
                            objectName: "loadAverageLabel"
                            text: root.stats.loadText
                        }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingSmall
                        MetricCaption {
                            text: Strings.text("detail.stats.memory")
                            color: Theme.toneColor(Tone.Accent, Theme.isDark)
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: Theme.spacingLarge
                            CircularGaugeView {
                                objectName: "hostMemoryGauge"
                                implicitWidth: Theme.gaugeSizeXLarge
                                implicitHeight: Theme.gaugeSizeXLarge
                                percentage: root.stats.memoryPercent
                                useSeverityRamp: true
                            }
                            DetailLine {
                                objectName: "memoryDetailLabel"
                                Layout.alignment: Qt.AlignVCenter
                                text: root.stats.memoryText
                            }
                        }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingCompact
                        MetricCaption {
                            text: Strings.text("detail.stats.network")
                            color: Theme.toneColor(Tone.Warning, Theme.isDark)
                        }
                        DetailLine {
                            objectName: "networkLabel"
                            text: root.stats.networkText
                        }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingCompact
                        MetricCaption {
                            text: Strings.text("detail.stats.storage")
                            color: Theme.toneColor(Tone.Success, Theme.isDark)
                        }
                        DetailLine {
                            objectName: "diskUsageLabel"
                            text: root.stats.diskUsageText
                        }
                        DetailLine {
                            objectName: "diskIoLabel"
                            text: root.stats.diskIoText
                        }
                    }

                    Label {
                        objectName: "uptimeLabel"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: root.stats.uptimeText
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.fontSizeFootnote
                        color: Theme.textSecondary
                    }
                }
            }

            ProcessListSection {
                id: processesSection
                objectName: "processesSection"
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacingLarge
                Layout.rightMargin: Theme.spacingLarge
                list: root.body.processList
            }

            ColumnLayout {
                objectName: "containersSection"
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacingLarge
                Layout.rightMargin: Theme.spacingLarge
                visible: root.body.containersVisible
                spacing: Theme.spacingSmall

                SectionTitle { text: Strings.text("detail.containers.title") }
                CardFlow {
                    Repeater {
                        objectName: "containerListStack"
                        model: root.body.containers
                        delegate: ContainerCard {
                            id: containerCard
                            required property int index
                            Layout.fillWidth: true
                            Layout.preferredWidth: Theme.cardMinWidth
                            Layout.alignment: Qt.AlignTop
                            onClicked: root.body.openContainer(containerCard.index)
                        }
                    }
                }
            }

            ColumnLayout {
                objectName: "iisSitesSection"
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacingLarge
                Layout.rightMargin: Theme.spacingLarge
                visible: root.body.iisSitesVisible
                spacing: Theme.spacingSmall

                SectionTitle { text: Strings.text("detail.iis.title") }
                CardFlow {
                    Repeater {
                        objectName: "iisSiteListStack"
                        model: root.body.iisSites
                        delegate: IisSiteCard {
                            id: siteCard
                            required property int index
                            Layout.fillWidth: true
                            Layout.preferredWidth: Theme.cardMinWidth
                            Layout.alignment: Qt.AlignTop
                            tappable: true
                            onTapped: root.body.openIisSite(siteCard.index)
                        }
                    }
                }
            }

            ColumnLayout {
                objectName: "mssqlDatabasesSection"
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacingLarge
                Layout.rightMargin: Theme.spacingLarge
                visible: root.body.databasesVisible
                spacing: Theme.spacingSmall

                SectionTitle { text: Strings.text("detail.mssql.title") }
                DatabaseListCard {
                    Layout.fillWidth: true
                    rowsName: "mssqlDatabaseListStack"
                    model: root.body.databases
                }
            }

            ColumnLayout {
                objectName: "hyperVVmsSection"
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacingLarge
                Layout.rightMargin: Theme.spacingLarge
                visible: root.body.hyperVVisible
                spacing: Theme.spacingSmall

                SectionTitle { text: Strings.text("detail.hyperv.title") }
                CardFlow {
                    Repeater {
                        objectName: "hyperVVmListStack"
                        model: root.body.hyperVVms
                        delegate: RowCard {
                            id: vmCard
                            required property int index
                            required property string name
                            required property string stateText
                            required property int stateTone
                            required property string cpuText
                            required property string memoryText
                            required property string uptimeText
                            Layout.fillWidth: true
                            Layout.preferredWidth: Theme.cardMinWidth
                            Layout.alignment: Qt.AlignTop
                            Accessible.name: name
                            Accessible.description: stateText
                            onClicked: root.body.openHyperVVm(vmCard.index)
                            contentItem: ColumnLayout {
                                spacing: Theme.spacingCompact
                                RowLayout {
                                    Layout.fillWidth: true
                                    EmphasisLabel {
                                        Layout.fillWidth: true
                                        text: name
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        color: Theme.textPrimary
                                    }
                                    Label {
                                        text: stateText
                                        textFormat: Text.PlainText
                                        font.pixelSize: Theme.fontSizeCaption
                                        color: Theme.toneColor(stateTone, Theme.isDark)
                                    }
                                }
                                RowLayout {
                                    spacing: Theme.spacingLarge
                                    Repeater {
                                        model: [cpuText, memoryText, uptimeText]
                                        delegate: Label {
                                            required property string modelData
                                            text: modelData
                                            font.pixelSize: Theme.fontSizeCaption
                                            color: Theme.textSecondary
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Item { implicitHeight: Theme.spacingSmall }
        }
    }

    KillProcessOverlay {
        anchors.fill: parent
        list: root.body.processList
        opener: processesSection.opener
    }
}
