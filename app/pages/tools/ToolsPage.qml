import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

// The tools tab: a caption, a tile per tool (the whole card is the target;
// Tab moves between tiles, Enter or Space opens one) and the bottom tab bar.
Page {
    id: page

    required property ToolsViewModel viewModel

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        FormView {
            // A focus scope: its first tile takes the focus with the page.
            focus: true
            Layout.fillWidth: true
            Layout.fillHeight: true
            columnSpacing: Theme.spacingSmall + Theme.spacingXXSmall

            TitleLabel {
                objectName: "pageTitle"
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacingXSmall
                horizontalAlignment: Text.AlignLeft
                text: page.viewModel.title
            }

            Label {
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacingXSmall
                Layout.rightMargin: Theme.spacingXSmall
                Layout.bottomMargin: Theme.spacingXSmall
                text: Strings.text("tools.caption")
                font.pixelSize: Theme.fontSizeFootnote
                color: Theme.textSecondary
                wrapMode: Text.Wrap
            }

            Repeater {
                model: page.viewModel.tiles

                delegate: T.AbstractButton {
                    id: tile

                    required property int index
                    required property string glyph
                    required property string title
                    required property string description

                    objectName: "toolTile" + index
                    Layout.fillWidth: true
                    focus: index === 0
                    focusPolicy: Qt.StrongFocus
                    padding: Theme.spacingLarge
                    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
                    Accessible.name: title
                    Accessible.description: description

                    onClicked: page.viewModel.openTile(index)
                    Keys.onReturnPressed: page.viewModel.openTile(index)
                    Keys.onEnterPressed: page.viewModel.openTile(index)

                    background: Item {
                        CardShadow {
                            shadow: Theme.cardShadow
                            cornerRadius: Theme.radiusLarge
                            surfaceColor: Theme.cardBackground
                            strokeColor: Theme.cardStroke
                            strokeWidth: Theme.strokeWidth
                        }
                        FocusRing {
                            shown: tile.visualFocus
                            focused: tile.activeFocus
                            shapeRadius: Theme.radiusLarge
                        }
                    }

                    contentItem: RowLayout {
                        spacing: Theme.spacingMedium + Theme.spacingXXSmall

                        Label {
                            Layout.alignment: Qt.AlignVCenter
                            font.family: Theme.iconFont
                            font.pixelSize: Theme.iconSizeMedium
                            color: Theme.accent
                            text: tile.glyph
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: Theme.spacingXXSmall
                            Label {
                                Layout.fillWidth: true
                                text: tile.title
                                color: Theme.textPrimary
                                wrapMode: Text.Wrap
                            }
                            Label {
                                Layout.fillWidth: true
                                text: tile.description
                                font.pixelSize: Theme.fontSizeCaption
                                color: Theme.textSecondary
                                wrapMode: Text.Wrap
                            }
                        }
                        Label {
                            Layout.alignment: Qt.AlignVCenter
                            font.family: Theme.iconFont
                            font.pixelSize: Theme.iconSizeSmall + Theme.spacingXXSmall
                            color: Theme.textSecondary
                            text: Icons.chevronRight
                        }
                    }
                }
            }
        }

        BottomTabBar {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: Theme.spacingLarge
            Layout.topMargin: Theme.spacingSmall
            activeTab: BottomTab.Tools
            dashboardTitle: Strings.text("tab.dashboard")
            toolsTitle: Strings.text("tab.tools")
            settingsTitle: Strings.text("tab.settings")
            searchTitle: Strings.text("search.title")
            onDashboardRequested: page.viewModel.openTab(BottomTab.Dashboard)
            onSettingsRequested: page.viewModel.openTab(BottomTab.Settings)
            onSearchRequested: page.viewModel.openSearch()
        }
    }
}
