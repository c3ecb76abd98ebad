import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

Page {
    id: page

    required property PlaceholderViewModel viewModel

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12

        TitleLabel {
            Layout.alignment: Qt.AlignHCenter
            text: page.viewModel.title
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: page.viewModel.text
            textFormat: Text.PlainText
            color: Theme.textSecondary
        }
        Button {
            objectName: "placeholderAction"
            Layout.alignment: Qt.AlignHCenter
            visible: page.viewModel.actionText.length > 0
            text: page.viewModel.actionText
            onClicked: page.viewModel.runAction()
        }
    }

    BottomTabBar {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        activeTab: page.viewModel.tab
        dashboardTitle: Strings.text("tab.dashboard")
        toolsTitle: Strings.text("tab.tools")
        settingsTitle: Strings.text("tab.settings")
        searchTitle: Strings.text("search.title")
        onDashboardRequested: page.viewModel.openTab(BottomTab.Dashboard)
        onToolsRequested: page.viewModel.openTab(BottomTab.Tools)
        onSettingsRequested: page.viewModel.openTab(BottomTab.Settings)
        onSearchRequested: page.viewModel.openSearch()
    }
}
