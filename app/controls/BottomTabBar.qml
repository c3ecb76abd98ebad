import QtQuick
import QtQuick.Layouts
import Tollgard.Theme
import Tollgard.Controls

// The floating bar of the three main pages: a pill with the dashboard, tools
// and settings segments and a round search button beside it. It never
// navigates and never changes activeTab itself: a tap raises a signal and
// the hosting page decides.
Item {
    id: bar

    // A BottomTab value; anything else highlights no segment.
    property int activeTab: BottomTab.Dashboard
    property string dashboardTitle: qsTr("Dashboard")
    property string toolsTitle: qsTr("Tools")
    property string settingsTitle: qsTr("Settings")

    signal dashboardRequested()
    signal toolsRequested()
    signal settingsRequested()
    signal searchRequested()

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight + 8

    component Segment: Item {
        id: segment

        required property int tab
        required property string glyph
        required property string title
        readonly property bool active: bar.activeTab === tab
        readonly property color tint: active ? Theme.accent : Theme.textSecondary
        signal tapped()

        width: 84
        height: 48

        Column {
            anchors.centerIn: parent
            spacing: 2

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: segment.glyph
                font.family: Theme.iconFont
                font.pixelSize: 18
                color: segment.tint
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: segment.title
                textFormat: Text.PlainText
                font.family: Theme.primaryFont
                font.pixelSize: 11
                color: segment.tint
            }
        }

        // The whole 84 x 48 segment is the target, not only its labels.
        TapHandler {
            onTapped: segment.tapped()
        }
    }

    RowLayout {
        id: row
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        spacing: 28

        Rectangle {
            id: pill
            implicitWidth: segments.implicitWidth + 12
            implicitHeight: segments.implicitHeight + 12
            radius: 30
            color: Theme.cardBackground

            CardShadow {
                z: -1
                shadow: Theme.cardShadow
                cornerRadius: 30
            }

            Row {
                id: segments
                anchors.centerIn: parent
                spacing: 4

                Segment {
                    objectName: "dashboardSegment"
                    tab: BottomTab.Dashboard
                    glyph: Icons.dashboard
                    title: bar.dashboardTitle
                    onTapped: bar.dashboardRequested()
                }
                Segment {
                    objectName: "toolsSegment"
                    tab: BottomTab.Tools
                    glyph: Icons.tools
                    title: bar.toolsTitle
                    onTapped: bar.toolsRequested()
                }
                Segment {
                    objectName: "settingsSegment"
                    tab: BottomTab.Settings
                    glyph: Icons.settings
                    title: bar.settingsTitle
                    onTapped: bar.settingsRequested()
                }
            }
        }

        Rectangle {
            id: searchButton
            objectName: "searchButton"
            implicitWidth: 60
            implicitHeight: 60
            radius: 30
            color: Theme.cardBackground

            CardShadow {
                z: -1
                shadow: Theme.cardShadow
                cornerRadius: 30
            }

            Text {
                anchors.centerIn: parent
                text: Icons.search
                font.family: Theme.iconFont
                font.pixelSize: 20
                color: Theme.textSecondary
            }

            TapHandler {
                onTapped: bar.searchRequested()
            }
        }
    }
}
