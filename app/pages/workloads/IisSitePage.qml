import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

Page {
    id: page

    required property IisSiteViewModel viewModel
    readonly property IisSiteViewModel vm: viewModel

    title: vm.title

    component Separator: Rectangle {
        Layout.fillWidth: true
        implicitHeight: Theme.strokeWidth
        color: Theme.cardStroke
    }
    component InfoSection: Column {
        id: info
        property string title
        default property alias rows: rowStack.data
        spacing: Theme.spacingSmall
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spacingLarge
        Layout.rightMargin: Theme.spacingLarge
        SectionHeader {
            width: info.width
            text: info.title
        }
        Card {
            width: info.width
            ColumnLayout {
                id: rowStack
                width: parent.width
                spacing: Theme.spacingMedium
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

            InfoSection {
                objectName: "siteInfoSection"
                visible: page.vm.objectShown
                title: Strings.text("iis.site")
                ObjectInfoRow {
                    caption: Strings.text("object.state")
                    value: page.vm.siteState
                    valueColor: Theme.toneColor(page.vm.siteStateTone, Theme.isDark)
                    wraps: true
                    emphasis: true
                    valueName: "siteStateLabel"
                }
                Separator {}
                ObjectInfoRow {
                    caption: Strings.text("iis.physicalPath")
                    value: page.vm.physicalPath
                    valueName: "physicalPathLabel"
                }
                Separator {}
                ObjectInfoRow {
                    caption: Strings.text("iis.bindings")
                    value: page.vm.bindings
                    valueName: "bindingsLabel"
                }
            }

            ObjectActionCard {
                objectName: "siteActionsSection"
                visible: page.vm.objectShown
                Layout.leftMargin: Theme.spacingLarge
                Layout.rightMargin: Theme.spacingLarge
                title: Strings.text("iis.siteActions")
                group: page.vm.siteActions
                startName: "startSiteButton"
                stopName: "stopSiteButton"
                restartName: "restartSiteButton"
                statusName: "siteActionStatusLabel"
                onStartRequested: page.vm.startSite()
                onStopRequested: page.vm.stopSite()
                onRestartRequested: page.vm.restartSite()
            }

            InfoSection {
                objectName: "appPoolInfoSection"
                visible: page.vm.objectShown
                title: Strings.text("iis.pool")
                ObjectInfoRow {
                    caption: Strings.text("iis.poolName")
                    value: page.vm.poolName
                    valueName: "appPoolNameLabel"
                }
                Separator {}
                ObjectInfoRow {
                    caption: Strings.text("object.state")
                    value: page.vm.poolState
                    valueColor: Theme.toneColor(page.vm.poolStateTone, Theme.isDark)
                    wraps: true
                    emphasis: true
                    valueName: "appPoolStateLabel"
                }
            }

            ObjectActionCard {
                objectName: "appPoolActionsSection"
                visible: page.vm.objectShown
                Layout.leftMargin: Theme.spacingLarge
                Layout.rightMargin: Theme.spacingLarge
                Layout.bottomMargin: Theme.spacingLarge
                title: Strings.text("iis.poolActions")
                group: page.vm.poolActions
                startName: "startAppPoolButton"
                stopName: "stopAppPoolButton"
                restartName: "restartAppPoolButton"
                statusName: "appPoolActionStatusLabel"
                onStartRequested: page.vm.startPool()
                onStopRequested: page.vm.stopPool()
                onRestartRequested: page.vm.restartPool()
            }
        }
    }
}
