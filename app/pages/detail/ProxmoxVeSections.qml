import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Controls
import Tollgard.Theme

// A Proxmox VE node in five panels: the overview (the node's card, its
// storages and the Docker containers of its guests), its guests, disks,
// recent tasks and backup tasks. A tap on a guest or disk opens its page;
// on a task, its log.
Item {
    id: root

    required property ProxmoxVeSectionsViewModel body

    component SectionTitle: EmphasisLabel {
        Layout.fillWidth: true
        font.pixelSize: Theme.fontSizeHeadline
        color: Theme.textPrimary
    }

    // The panels, for the tab bar that the page shows at its foot, and the
    // one it selects.
    readonly property var tabCaptions: [Strings.text("detail.overview.tab"), Strings.text("detail.proxmox.guests"),
                                        Strings.text("detail.disks.title"), Strings.text("detail.tasks.title"),
                                        Strings.text("detail.proxmox.backups")]
    readonly property var tabButtonNames: ["proxmoxOverviewTabButton", "proxmoxGuestsTabButton",
                                           "proxmoxDisksTabButton", "proxmoxTasksTabButton", "proxmoxBackupsTabButton"]
    readonly property string tabBarName: "proxmoxTabBar"
    property int currentIndex: 0

    StackLayout {
        anchors.fill: parent
        currentIndex: root.currentIndex

        ScrollView {
            id: overview
            objectName: "proxmoxOverviewPanel"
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
                    objectName: "proxmoxOverviewCard"
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacingLarge
                    Layout.rightMargin: Theme.spacingLarge
                    visible: root.body.overviewVisible
                    figures: [[Strings.text("detail.overview.uptime"), root.body.uptimeText, "proxmoxUptimeLabel"],
                              [Strings.text("detail.overview.version"), root.body.versionText, "proxmoxVersionLabel"],
                              [Strings.text("detail.proxmox.guests"), root.body.guestCountsText, "proxmoxGuestCountLabel"],
                              [Strings.text("detail.stats.load"), root.body.loadText, "proxmoxLoadLabel"]]
                    cpuPercent: root.body.cpuPercent
                    memoryPercent: root.body.memoryPercent
                    swapPercent: root.body.swapPercent
                    memoryText: root.body.memoryText
                    memoryLabelName: "proxmoxMemorySwapLabel"
                }

                ColumnLayout {
                    objectName: "proxmoxStorageSection"
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacingLarge
                    Layout.rightMargin: Theme.spacingLarge
                    visible: root.body.storageVisible
                    spacing: Theme.spacingSmall
                    SectionTitle {
                        text: Strings.text("detail.stats.storage")
                        color: Theme.toneColor(Tone.Success, Theme.isDark)
                    }
                    Repeater {
                        objectName: "proxmoxStorageStack"
                        model: root.body.storage
                        delegate: StorageUsageRow {
                            Layout.fillWidth: true
                            Layout.bottomMargin: Theme.spacingXXSmall
                        }
                    }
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
                    Label {
                        objectName: "noContainersLabel"
                        visible: root.body.noContainers
                        text: Strings.text("detail.containers.none")
                        font.pixelSize: Theme.fontSizeCaption
                        color: Theme.textSecondary
                    }
                }

                Item { implicitHeight: Theme.spacingSmall }
            }
        }

        ListPanel {
            objectName: "proxmoxGuestsPanel"
            title: Strings.text("detail.proxmox.guests")
            model: root.body.guests
            empty: root.body.guestsEmpty
            emptyText: Strings.text("detail.proxmox.noGuests")
            emptyLabelName: "proxmoxGuestsEmptyLabel"
            delegate: ProxmoxGuestRow {
                required property int index
                width: ListView.view.rowWidth
                onClicked: root.body.openGuest(index)
            }
        }

        ListPanel {
            objectName: "proxmoxDisksPanel"
            title: Strings.text("detail.disks.title")
            model: root.body.disks
            empty: root.body.disksEmpty
            emptyText: Strings.text("detail.disks.none")
            emptyLabelName: "proxmoxDisksEmptyLabel"
            delegate: ProxmoxDiskRow {
                required property int index
                width: ListView.view.rowWidth
                onClicked: root.body.openDisk(index)
            }
        }

        ListPanel {
            objectName: "proxmoxTasksPanel"
            title: Strings.text("detail.tasks.title")
            model: root.body.tasks
            empty: root.body.tasksEmpty
            emptyText: Strings.text("detail.tasks.none")
            emptyLabelName: "proxmoxTasksEmptyLabel"
            delegate: ProxmoxTaskRow {
                required property int index
                width: ListView.view.rowWidth
                onClicked: root.body.openTask(index)
            }
        }

        ListPanel {
            objectName: "proxmoxBackupsPanel"
            title: Strings.text("detail.proxmox.backups")
            model: root.body.backups
            empty: root.body.backupsEmpty
            emptyText: Strings.text("detail.proxmox.noBackups")
            emptyLabelName: "proxmoxBackupsEmptyLabel"
            delegate: ProxmoxTaskRow {
                required property int index
                width: ListView.view.rowWidth
                onClicked: root.body.openBackup(index)
            }
        }
    }
}
