import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

Page {
    id: page

    required property DashboardViewModel viewModel

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingLarge
        anchors.rightMargin: Theme.spacingLarge
        anchors.topMargin: Theme.spacingMedium
        spacing: Theme.spacingMedium

        RowLayout {
            Layout.fillWidth: true
            TitleLabel {
                objectName: "pageTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
                text: page.viewModel.title
            }
            Button {
                objectName: "addEndpoint"
                text: Strings.text("dashboard.add")
                onClicked: page.viewModel.addEndpoint()
            }
        }

        // What a closed page still had to say, oldest first, until read.
        RowLayout {
            objectName: "noticeRow"
            Layout.fillWidth: true
            visible: page.viewModel.notices !== null && page.viewModel.notices.count > 0
            spacing: Theme.spacingSmall
            StatusLine {
                objectName: "noticeLabel"
                Layout.fillWidth: true
                text: page.viewModel.notices ? page.viewModel.notices.text : ""
                tone: page.viewModel.notices ? page.viewModel.notices.tone : 0
            }
            Button {
                objectName: "dismissNoticeButton"
                text: Strings.text("common.ok")
                onClicked: page.viewModel.notices.dismiss()
            }
        }

        // Total, online, offline. The dots keep their light colours in both
        // appearances.
        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingMedium
            Repeater {
                model: [
                    { key: "dashboard.total", dot: ThemePalette.accentLight, name: "totalCount" },
                    { key: "dashboard.online", dot: ThemePalette.successLight, name: "onlineCount" },
                    { key: "dashboard.offline", dot: ThemePalette.dangerLight, name: "offlineCount" }
                ]
                delegate: Card {
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1 // intrinsic: equal weights, so the three counts share the width
                    padding: Theme.compactPadding
                    ColumnLayout {
                        spacing: Theme.spacingXSmall
                        Label {
                            text: Strings.text(modelData.key)
                            font.pixelSize: Theme.fontSizeFootnote
                            color: Theme.textSecondary
                        }
                        RowLayout {
                            spacing: Theme.spacingCompact
                            Rectangle {
                                Layout.alignment: Qt.AlignVCenter
                                width: 10 // intrinsic: the count's dot
                                height: width
                                radius: width / 2
                                color: modelData.dot
                            }
                            EmphasisLabel {
                                objectName: modelData.name
                                font.pixelSize: Theme.fontSizeXLarge
                                color: Theme.textPrimary
                                text: index === 0 ? page.viewModel.totalCount
                                    : index === 1 ? page.viewModel.onlineCount
                                    : page.viewModel.offlineCount
                            }
                        }
                    }
                }
            }
        }

        // The cards flow into as many columns as fit at their narrowest, so a
        // wide window shows more of them side by side instead of stretching
        // each; the view keeps room for one row of cards in a short window.
        // Each cell keeps a gap at its right: the grid is one gap wider than
        // the space it shows, so the last column's gap lies outside.
        Item {
            id: cardArea
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: list.cellHeight
            Layout.bottomMargin: Theme.spacingLarge
            clip: true

            GridView {
                id: list
                objectName: "endpointCards"

                readonly property int gap: Theme.spacingLarge
                readonly property int columns: Math.max(1, Math.floor((cardArea.width + gap)
                                                                      / (Theme.cardMinWidth + gap)))

                width: cardArea.width + gap
                height: cardArea.height
                cellWidth: width / columns
                cellHeight: Theme.cardHeight + gap
                model: page.viewModel.rows
                // Tab and Backtab go from card to card, as the arrows move
                // in the grid, and leave it after the last card and before
                // the first: a short window shows one card, and the others
                // must be found by Tab too. Enter or Space opens the current
                // one.
                activeFocusOnTab: true
                Accessible.role: Accessible.List
                Accessible.name: page.viewModel.title
                Keys.onReturnPressed: list.openCurrent()
                Keys.onEnterPressed: list.openCurrent()
                Keys.onSpacePressed: list.openCurrent()
                Keys.onTabPressed: event => list.step(event, (event.modifiers & Qt.ShiftModifier) ? -1 : 1)
                Keys.onBacktabPressed: event => list.step(event, -1)
                function step(event, by) {
                    const to = list.currentIndex + by
                    if (to >= 0 && to < list.count)
                        list.currentIndex = to
                    else
                        event.accepted = false
                }
                // Entering by Tab starts on the first card, by Backtab on
                // the last (the focus came from the stop before the grid or
                // the one after it); the focus given back by a closed page
                // keeps the card it opened.
                property Item focusBefore: null
                function holds(item) {
                    for (let at = item; at; at = at.parent) {
                        if (at === list)
                            return true
                    }
                    return false
                }
                Connections {
                    target: list.Window.window
                    function onActiveFocusItemChanged() {
                        const now = list.Window.activeFocusItem
                        const before = list.focusBefore
                        if (list.holds(now) && before && !list.holds(before) && list.count > 0) {
                            if (before.nextItemInFocusChain(true) === list)
                                list.currentIndex = 0
                            else if (before.nextItemInFocusChain(false) === list)
                                list.currentIndex = list.count - 1
                        }
                        list.focusBefore = now
                    }
                }
                // The current card comes whole into sight (above the tab bar),
                // however the arrows or a page made it current.
                onCurrentIndexChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, GridView.Contain)
                function openCurrent() {
                    if (list.currentIndex >= 0 && list.currentIndex < list.count)
                        page.viewModel.openRow(list.currentIndex)
                }
                // The cards are made between frames, a few at a time: a
                // first appearance makes every card on screen at once,
                // which in one go would hold the window for several
                // frames. Until its card is ready a cell shows the card's
                // plain face.
                delegate: Item {
                    id: cell
                    required property EndpointRowViewModel row
                    required property int index
                    width: list.cellWidth - list.gap
                    height: Theme.cardHeight
                    // The grid gives the keyboard focus to the cell, so the
                    // cell is what assistive tools hear: the card's button.
                    Accessible.role: Accessible.Button
                    Accessible.name: cell.row.displayName
                    Accessible.description: cell.row.isFallbackVisible ? cell.row.fallbackText : cell.row.latencyText
                    Accessible.onPressAction: page.viewModel.openRow(cell.index)

                    Rectangle {
                        anchors.fill: parent
                        visible: cardLoader.status !== Loader.Ready
                        radius: Theme.radiusXLarge
                        color: Theme.cardBackground
                        border.width: Theme.strokeWidth
                        border.color: Theme.cardStroke
                    }
                    Loader {
                        id: cardLoader
                        anchors.fill: parent
                        asynchronous: true
                        sourceComponent: EndpointCard {
                            Accessible.ignored: true
                            row: cell.row
                            index: cell.index
                            onTapped: page.viewModel.openRow(cell.index)
                        }
                    }
                    // The focus mark belongs to the cell, which holds the
                    // focus: it shows even before the card is ready.
                    FocusRing {
                        anchors.margins: 0
                        shown: cell.GridView.isCurrentItem && list.activeFocus
                        shapeRadius: Theme.radiusXLarge
                    }
                }
            }

            // Only once the list is known to be empty: before the first
            // read no row means nothing yet.
            ColumnLayout {
                objectName: "emptyState"
                anchors.centerIn: parent
                visible: page.viewModel.listKnown && list.count === 0
                spacing: Theme.spacingSmall
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: Strings.text("dashboard.emptyTitle")
                    font.pixelSize: Theme.fontSizeEmptyTitle
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: Strings.text("dashboard.emptyHint")
                    color: Theme.textSecondary
                }
            }
        }

        BottomTabBar {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: Theme.spacingLarge
            activeTab: BottomTab.Dashboard
            dashboardTitle: Strings.text("tab.dashboard")
            toolsTitle: Strings.text("tab.tools")
            settingsTitle: Strings.text("tab.settings")
            searchTitle: Strings.text("search.title")
            onToolsRequested: page.viewModel.openTab(BottomTab.Tools)
            onSettingsRequested: page.viewModel.openTab(BottomTab.Settings)
            onSearchRequested: page.viewModel.openSearch()
        }
    }
}
