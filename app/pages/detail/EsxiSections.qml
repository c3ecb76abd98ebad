import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

// An ESXi host in two panels: the overview (the host card, datastores and
// networking) and its virtual machines, whose tap opens the machine's page.
Item {
    id: root

    required property EsxiSectionsViewModel body

    component SectionTitle: EmphasisLabel {
        Layout.fillWidth: true
        font.pixelSize: Theme.fontSizeHeadline
        color: Theme.textPrimary
    }
    component SubCaption: EmphasisLabel {
        Layout.fillWidth: true
        font.pixelSize: Theme.fontSizeFootnote
        color: Theme.textSecondary
    }
    component EmptyLabel: Label {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font.pixelSize: Theme.fontSizeFootnote
        color: Theme.textSecondary
    }

    // The panels, for the tab bar that the page shows at its foot, and the
    // one it selects.
    readonly property var tabCaptions: [Strings.text("detail.overview.tab"), Strings.text("detail.proxmox.guests")]
    readonly property var tabButtonNames: ["esxiOverviewTabButton", "esxiGuestsTabButton"]
    readonly property string tabBarName: "esxiTabBar"
    property int currentIndex: 0

    StackLayout {
        anchors.fill: parent
        currentIndex: root.currentIndex

        ScrollView {
            id: overview
            objectName: "esxiOverviewPanel"
            contentWidth: availableWidth

            // Tab walks down content taller than the window: the view follows.
            readonly property FocusReveal focusReveal: FocusReveal {
                scrollView: overview
                content: overviewContent
            }

            ColumnLayout {
                id: overviewContent
                width: overview.availableWidth
                spacing: Theme.spacingLarge

                Item { implicitHeight: 0 }

                Card {
                    objectName: "esxiOverviewCard"
                    visible: root.body.overviewVisible
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacingLarge
                    Layout.rightMargin: Theme.spacingLarge

                    ColumnLayout {
                        width: parent.width
                        spacing: Theme.overviewSpacing
                        SectionTitle { text: Strings.text("detail.overview.title") }
                        Label {
                            objectName: "esxiCpuModelLabel"
                            Layout.fillWidth: true
                            text: root.body.cpuModelText
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: Theme.fontSizeTiny
                            color: Theme.textSecondary
                        }
                        RowLayout {
                            Layout.alignment: Qt.AlignHCenter
                            spacing: Theme.gaugeSpacing
                            ColumnLayout {
                                spacing: Theme.spacingXSmall
                                Label {
                                    Layout.alignment: Qt.AlignHCenter
                                    text: Strings.text("detail.stats.cpu")
                                    font.pixelSize: Theme.fontSizeTiny
                                    color: Theme.textSecondary
                                }
                                CircularGaugeView {
                                    objectName: "esxiCpuGauge"
                                    Layout.alignment: Qt.AlignHCenter
                                    implicitWidth: Theme.gaugeSizeMedium
                                    implicitHeight: Theme.gaugeSizeMedium
                                    percentage: root.body.cpuPercent
                                    gaugeColor: ThemePalette.accentLight
                                }
                            }
                            ColumnLayout {
                                spacing: Theme.spacingXSmall
                                Label {
                                    Layout.alignment: Qt.AlignHCenter
                                    text: Strings.text("detail.stats.memory")
                                    font.pixelSize: Theme.fontSizeTiny
                                    color: Theme.textSecondary
                                }
                                CircularGaugeView {
                                    objectName: "esxiMemoryGauge"
                                    Layout.alignment: Qt.AlignHCenter
                                    implicitWidth: Theme.gaugeSizeMedium
                                    implicitHeight: Theme.gaugeSizeMedium
                                    percentage: root.body.memoryPercent
                                    useSeverityRamp: true
                                }
                            }
                        }
                        Label {
                            objectName: "esxiMemoryLabel"
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            text: root.body.memoryText
                            font.pixelSize: Theme.fontSizeCaption
                            color: Theme.textSecondary
                        }
                        Label {
                            objectName: "esxiUptimeLabel"
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            text: root.body.uptimeText
                            font.pixelSize: Theme.fontSizeCaption
                            color: Theme.textSecondary
                        }
                    }
                }

                ColumnLayout {
                    objectName: "esxiDatastoresBlock"
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacingLarge
                    Layout.rightMargin: Theme.spacingLarge
                    spacing: Theme.spacingSmall
                    SectionTitle { text: Strings.text("detail.datastores.title") }
                    Repeater {
                        objectName: "esxiDatastoresStack"
                        model: root.body.datastores
                        delegate: FramedStorageUsageRow {
                            Layout.fillWidth: true
                            Layout.bottomMargin: Theme.spacingXXSmall
                        }
                    }
                    EmptyLabel {
                        objectName: "esxiDatastoresEmptyLabel"
                        visible: root.body.datastoresEmpty
                        text: Strings.text("detail.datastores.none")
                    }
                }

                ColumnLayout {
                    objectName: "esxiNetworkingBlock"
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacingLarge
                    Layout.rightMargin: Theme.spacingLarge
                    spacing: Theme.spacingSmall
                    SectionTitle { text: Strings.text("detail.esxi.networking") }
                    SubCaption { text: Strings.text("detail.esxi.vswitches") }
                    Repeater {
                        objectName: "esxiVSwitchesStack"
                        model: root.body.vSwitches
                        delegate: EsxiNetworkRow {
                            required property string detailText
                            required property string portGroupsText
                            Layout.fillWidth: true
                            lines: [detailText, portGroupsText]
                        }
                    }
                    SubCaption { text: Strings.text("detail.esxi.nics") }
                    Repeater {
                        objectName: "esxiNicsStack"
                        model: root.body.nics
                        delegate: EsxiNetworkRow {
                            required property string stateText
                            required property int stateTone
                            required property string detailText
                            required property string macAddress
                            Layout.fillWidth: true
                            sideText: stateText
                            sideTone: stateTone
                            lines: [detailText, macAddress]
                        }
                    }
                    SubCaption { text: Strings.text("detail.esxi.vmkernel") }
                    Repeater {
                        objectName: "esxiVmkernelAdaptersStack"
                        model: root.body.vmkernelAdapters
                        delegate: EsxiNetworkRow {
                            required property string ipText
                            required property string detailText
                            Layout.fillWidth: true
                            sideText: ipText
                            lines: [detailText]
                        }
                    }
                    EmptyLabel {
                        objectName: "esxiNetworkingEmptyLabel"
                        visible: root.body.networkingEmpty
                        text: Strings.text("detail.esxi.noNetworking")
                    }
                }

                Item { implicitHeight: Theme.spacingSmall }
            }
        }

        ListPanel {
            objectName: "esxiGuestsPanel"
            title: Strings.text("detail.proxmox.guests")
            model: root.body.guests
            empty: root.body.guestsEmpty
            emptyText: Strings.text("detail.esxi.noGuests")
            emptyLabelName: "esxiGuestsEmptyLabel"
            delegate: EsxiGuestRow {
                required property int index
                width: ListView.view.rowWidth
                onClicked: root.body.openGuest(index)
            }
        }
    }
}
