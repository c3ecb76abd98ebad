import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard.Theme
import Tollgard.Controls

// Every styled control and shared control in its states, for the screenshot
// gallery (rendered in the light and the dark appearance).
Page {
    id: gallery

    implicitWidth: 1180
    implicitHeight: 1560

    component Section: Card {
        id: section
        property string title
        default property alias content: body.data
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop

        ColumnLayout {
            anchors.fill: parent
            spacing: 10
            EmphasisLabel {
                text: section.title
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
            ColumnLayout {
                id: body
                spacing: 8
                Layout.fillWidth: true
            }
        }
    }

    GridLayout {
        id: grid
        anchors.fill: parent
        anchors.margins: 24
        columns: 3
        columnSpacing: 20
        rowSpacing: 20

        Section {
            title: "Labels"
            TitleLabel { text: "Title" }
            SubtitleLabel { text: "Subtitle" }
            Label { text: "Label (implicit style)" }
            Label { text: "Disabled label"; enabled: false }
            EmphasisLabel { text: "Emphasis label" }
            EmphasisLabel { text: "Disabled emphasis"; enabled: false }
            CaptionLabel { text: "CAPTION LABEL" }
            CaptionLabel { text: "Disabled caption keeps its colour"; enabled: false }
        }

        Section {
            title: "Buttons"
            RowLayout {
                spacing: 10
                Button { text: "Connect" }
                Button { text: "Disabled"; enabled: false }
            }
            RowLayout {
                spacing: 10
                Button { text: "Refresh"; icon.source: ""; display: AbstractButton.TextOnly }
                Button { text: "Delete"; textColor: Theme.danger; background: Rectangle { radius: 8; color: "transparent"; border.color: Theme.danger } }
                ToolButton { text: Icons.refresh }
                ToolButton { text: Icons.trash; enabled: false }
            }
            Label { text: "Toggles"; color: Theme.textSecondary }
            RowLayout {
                Switch { checked: true }
                Switch { checked: false }
                Switch { checked: true; enabled: false }
                Switch { checked: false; enabled: false }
            }
            RowLayout {
                CheckBox { checked: true }
                CheckBox { checked: false }
                CheckBox { checked: true; enabled: false }
                RadioButton { text: "On"; checked: true }
                RadioButton { text: "Off" }
            }
        }

        Section {
            title: "Text entry and picker"
            TextField { text: "pve.example.lan"; Layout.fillWidth: true }
            TextField { placeholderText: "Host name or address"; Layout.fillWidth: true }
            TextField { text: "Disabled"; enabled: false; Layout.fillWidth: true }
            TextArea { text: "Multi-line\neditor"; Layout.fillWidth: true }
            ComboBox { model: ["System", "Light", "Dark"]; Layout.fillWidth: true }
            ComboBox { model: ["Disabled picker"]; enabled: false; Layout.fillWidth: true }
        }

        Section {
            title: "Ring gauges"
            RowLayout {
                spacing: 16
                CircularGaugeView { percentage: 0; gaugeColor: ThemePalette.accentLight }
                CircularGaugeView { percentage: 50; gaugeColor: ThemePalette.accentLight }
                CircularGaugeView { percentage: 100; gaugeColor: ThemePalette.accentLight }
            }
            RowLayout {
                spacing: 16
                CircularGaugeView { percentage: 65; useSeverityRamp: true }
                CircularGaugeView { percentage: 80; useSeverityRamp: true }
                CircularGaugeView { percentage: 95; useSeverityRamp: true }
            }
            CaptionLabel { text: "Severity ramp: 65 %, 80 %, 95 %" }
        }

        Section {
            title: "Indicators"
            ProgressBar { value: 0.6; Layout.fillWidth: true }
            ProgressBar { value: 0.3; enabled: false; Layout.fillWidth: true }
            RowLayout {
                BusyIndicator { running: true }
                Label { text: DisplayFormat.bytesAdaptive(1610612736) + " · " + DisplayFormat.rate(3670016) + " · " + DisplayFormat.uptime(93784) }
            }
            RowLayout {
                spacing: 8
                Repeater {
                    model: [SemanticColors.accent, SemanticColors.success, SemanticColors.warning, SemanticColors.danger]
                    Rectangle { required property color modelData; width: 10; height: 10; radius: 5; color: modelData }
                }
                CaptionLabel { text: "Status dots" }
            }
        }

        Section {
            title: "History charts"
            LoadHistoryChartView {
                Layout.fillWidth: true
                implicitHeight: 140
                samples: [
                    { oneMin: 0.4, fiveMin: 0.5, fifteenMin: 0.6 }, { oneMin: 1.2, fiveMin: 0.7, fifteenMin: 0.6 },
                    { oneMin: 2.1, fiveMin: 1.1, fifteenMin: 0.8 }, { oneMin: 1.6, fiveMin: 1.3, fifteenMin: 0.9 },
                    { oneMin: 0.9, fiveMin: 1.2, fifteenMin: 1.0 }, { oneMin: 1.4, fiveMin: 1.2, fifteenMin: 1.0 }
                ]
            }
            UsageHistoryChartView {
                Layout.fillWidth: true
                implicitHeight: 140
                samples: [
                    { cpuPercent: 12, ramPercent: 41 }, { cpuPercent: 35, ramPercent: 43 }, { cpuPercent: 78, ramPercent: 47 },
                    { cpuPercent: 52, ramPercent: 52 }, { cpuPercent: 20, ramPercent: 50 }, { cpuPercent: 28, ramPercent: 49 }
                ]
            }
        }

        Section {
            title: "Pickers, search and range"
            RowLayout {
                spacing: 10
                DatePicker { date: new Date(2026, 11, 18) }
                DatePicker { date: new Date(2026, 11, 18); enabled: false }
            }
            RowLayout {
                spacing: 10
                TimePicker { hours: 9; minutes: 30 }
                TimePicker { hours: 9; minutes: 30; enabled: false }
            }
            SearchBar { text: "pve"; Layout.fillWidth: true }
            SearchBar { placeholderText: "Search"; Layout.fillWidth: true }
            SearchHandler { placeholderText: "Search handler"; Layout.fillWidth: true }
            Slider { value: 0.4; Layout.fillWidth: true }
            Slider { value: 0.4; enabled: false; Layout.fillWidth: true }
            PageIndicator { count: 4; currentIndex: 1 }
        }

        Section {
            title: "Containers"
            RowLayout {
                spacing: 16
                Border { Label { text: "Border"; padding: 8 } }
                Box { implicitWidth: 60; implicitHeight: 36 }
                Box {
                    implicitWidth: 60; implicitHeight: 36
                    color: Theme.cardBackground
                    Shadow { z: -1 }
                }
                SwipeItem { text: "Swipe item" }
            }
            RefreshView {
                Layout.fillWidth: true
                implicitHeight: 70
                refreshing: true
                Item { width: 1; height: 40 }
                Label { text: "Refresh view (refreshing)" }
            }
        }

        Section {
            title: "Navigation and tabbed pages"
            NavigationPage {
                title: "Navigation page"
                Layout.fillWidth: true
                implicitHeight: 110
                Label { text: "Content"; anchors.centerIn: parent }
            }
            TabbedPage {
                Layout.fillWidth: true
                implicitHeight: 110
                Page { title: "Summary"; Label { text: "First tab"; anchors.centerIn: parent } }
                Page { title: "Storage" }
                Page { title: "Tasks" }
            }
        }

        BottomTabBar {
            Layout.columnSpan: 3
            Layout.alignment: Qt.AlignHCenter
            activeTab: BottomTab.Tools
        }
    }
}
