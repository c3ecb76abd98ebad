import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Controls
import Tollgard.Theme

// A Proxmox Backup Server in four panels: the overview (the server's card
// and its datastores), its datastores, disks and recent tasks. A tap on a
// disk opens its page; on a task, its log.
Item {
    id: root

    required property PbsSectionsViewModel body

    // The panels, for the tab bar that the page shows at its foot, and the
    // one it selects.
    readonly property var tabCaptions: [Strings.text("detail.overview.tab"), Strings.text("detail.datastores.title"),
                                        Strings.text("detail.disks.title"), Strings.text("detail.tasks.title")]
    readonly property var tabButtonNames: ["pbsOverviewTabButton", "pbsDatastoresTabButton", "pbsDisksTabButton",
                                           "pbsTasksTabButton"]
    readonly property string tabBarName: "pbsTabBar"
    property int currentIndex: 0

    StackLayout {
        anchors.fill: parent
        currentIndex: root.currentIndex

        ScrollView {
            id: overview
            objectName: "pbsOverviewPanel"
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

                NodeOverviewCard {
                    objectName: "pbsOverviewCard"
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacingLarge
                    Layout.rightMargin: Theme.spacingLarge
                    visible: root.body.overviewVisible
                    figures: [[Strings.text("detail.overview.uptime"), root.body.uptimeText, "pbsUptimeLabel"],
                              [Strings.text("detail.overview.version"), root.body.versionText, "pbsVersionLabel"],
                              [Strings.text("detail.pbs.ioWait"), root.body.ioWaitText, "pbsIoWaitLabel"],
                              [Strings.text("detail.stats.load"), root.body.loadText, "pbsLoadLabel"]]
                    cpuPercent: root.body.cpuPercent
                    memoryPercent: root.body.memoryPercent
                    swapPercent: root.body.swapPercent
                    memoryText: root.body.memoryText
                    memoryLabelName: "pbsMemorySwapLabel"
                }

                ColumnLayout {
                    objectName: "pbsOverviewDatastoreSection"
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacingLarge
                    Layout.rightMargin: Theme.spacingLarge
                    visible: root.body.datastoreSectionVisible
                    spacing: Theme.spacingSmall
                    EmphasisLabel {
                        Layout.fillWidth: true
                        text: Strings.text("detail.datastores.title")
                        font.pixelSize: Theme.fontSizeHeadline
                        color: Theme.toneColor(Tone.Success, Theme.isDark)
                    }
                    Repeater {
                        objectName: "pbsOverviewDatastoreStack"
                        model: root.body.datastores
                        delegate: StorageUsageRow {
                            Layout.fillWidth: true
                            Layout.bottomMargin: Theme.spacingXXSmall
                        }
                    }
                }

                Item { implicitHeight: Theme.spacingSmall }
            }
        }

        ListPanel {
            objectName: "pbsDatastoresPanel"
            title: Strings.text("detail.datastores.title")
            model: root.body.datastores
            empty: root.body.datastoresEmpty
            emptyText: Strings.text("detail.datastores.none")
            emptyLabelName: "pbsDatastoresEmptyLabel"
            spacing: Theme.spacingRow
            delegate: FramedStorageUsageRow {
                width: ListView.view.rowWidth
            }
        }

        ListPanel {
            objectName: "pbsDisksPanel"
            title: Strings.text("detail.disks.title")
            model: root.body.disks
            empty: root.body.disksEmpty
            emptyText: Strings.text("detail.disks.none")
            emptyLabelName: "pbsDisksEmptyLabel"
            delegate: ProxmoxDiskRow {
                required property int index
                width: ListView.view.rowWidth
                onClicked: root.body.openDisk(index)
            }
        }

        ListPanel {
            objectName: "pbsTasksPanel"
            title: Strings.text("detail.tasks.title")
            model: root.body.tasks
            empty: root.body.tasksEmpty
            emptyText: Strings.text("detail.tasks.none")
            emptyLabelName: "pbsTasksEmptyLabel"
            delegate: ProxmoxTaskRow {
                required property int index
                width: ListView.view.rowWidth
                onClicked: root.body.openTask(index)
            }
        }
    }
}
