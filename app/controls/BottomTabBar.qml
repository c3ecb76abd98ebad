import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tollgard.Theme
import Tollgard.Controls

// The floating bar of the three main pages: a pill with the dashboard, tools
// and settings segments and a round search button beside it. It never
// navigates and never changes activeTab itself: a tap raises a signal and
// the hosting page decides. Keyboard: each segment and the search button
// is a tab stop in that order, Left and Right move along the bar, Enter,
// Return or Space press the focused one.
Item {
    id: bar

    // A BottomTab value; anything else highlights no segment.
    property int activeTab: BottomTab.Dashboard
    property string dashboardTitle: qsTr("Dashboard")
    property string toolsTitle: qsTr("Tools")
    property string settingsTitle: qsTr("Settings")
    property string searchTitle: qsTr("Search")
    // The shell sets these from its tab-bar colours; the defaults are the same pairs.
    property color selectedColor: Theme.accent
    property color unselectedColor: Theme.textSecondary

    signal dashboardRequested()
    signal toolsRequested()
    signal settingsRequested()
    signal searchRequested()

    // The bar's own geometry: 84 x 48 segments in a pill with a padding of
    // 6, beside a 60 x 60 search circle, 28 apart.
    readonly property int segmentWidth: 84
    readonly property int segmentHeight: 48
    readonly property int pillPadding: 6
    readonly property int circleSize: 60
    readonly property int columnSpacing: 28
    readonly property int segmentGlyphSize: 18

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight + Theme.spacingSmall

    // A tab button for screen readers (a page tab, selected while active);
    // it keeps no checked state of its own: activeTab says which is active.
    component Segment: T.TabButton {
        id: segment

        required property int tab
        required property string glyph
        required property string title
        readonly property bool active: bar.activeTab === tab
        readonly property color tint: active ? bar.selectedColor : bar.unselectedColor
        signal tapped()

        implicitWidth: bar.segmentWidth
        implicitHeight: bar.segmentHeight
        checkable: false
        focusPolicy: Qt.StrongFocus
        Accessible.name: title
        Accessible.selected: active
        onClicked: segment.tapped()
        Keys.onReturnPressed: segment.tapped()
        Keys.onEnterPressed: segment.tapped()

        // The whole segment is the target, not only its labels.
        contentItem: Item {
            Column {
                anchors.centerIn: parent
                spacing: Theme.spacingXXSmall

                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: segment.glyph
                    font.family: Theme.iconFont
                    font.pixelSize: bar.segmentGlyphSize
                    color: segment.tint
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: segment.title
                    textFormat: Text.PlainText
                    font.family: Theme.primaryFont
                    font.pixelSize: Theme.fontSizeTiny
                    color: segment.tint
                }
            }
        }

        background: FocusRing {
            shown: segment.visualFocus
            focused: segment.activeFocus
            shapeRadius: bar.segmentHeight / 2
        }
    }

    RowLayout {
        id: row
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        spacing: bar.columnSpacing

        Rectangle {
            id: pill
            implicitWidth: segments.implicitWidth + 2 * bar.pillPadding
            implicitHeight: segments.implicitHeight + 2 * bar.pillPadding
            radius: height / 2
            color: Theme.cardBackground

            CardShadow {
                z: -1
                shadow: Theme.cardShadow
                cornerRadius: pill.radius
            }

            Row {
                id: segments
                anchors.centerIn: parent
                spacing: Theme.spacingXSmall

                Segment {
                    id: dashboardSegment
                    objectName: "dashboardSegment"
                    KeyNavigation.right: toolsSegment
                    tab: BottomTab.Dashboard
                    glyph: Icons.dashboard
                    title: bar.dashboardTitle
                    onTapped: bar.dashboardRequested()
                }
                Segment {
                    id: toolsSegment
                    objectName: "toolsSegment"
                    KeyNavigation.left: dashboardSegment
                    KeyNavigation.right: settingsSegment
                    tab: BottomTab.Tools
                    glyph: Icons.tools
                    title: bar.toolsTitle
                    onTapped: bar.toolsRequested()
                }
                Segment {
                    id: settingsSegment
                    objectName: "settingsSegment"
                    KeyNavigation.left: toolsSegment
                    KeyNavigation.right: searchButton
                    tab: BottomTab.Settings
                    glyph: Icons.settings
                    title: bar.settingsTitle
                    onTapped: bar.settingsRequested()
                }
            }
        }

        T.AbstractButton {
            id: searchButton
            objectName: "searchButton"
            implicitWidth: bar.circleSize
            implicitHeight: bar.circleSize
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: bar.searchTitle
            KeyNavigation.left: settingsSegment
            onClicked: bar.searchRequested()
            Keys.onReturnPressed: bar.searchRequested()
            Keys.onEnterPressed: bar.searchRequested()

            background: Rectangle {
                radius: bar.circleSize / 2
                color: Theme.cardBackground

                CardShadow {
                    z: -1
                    shadow: Theme.cardShadow
                    cornerRadius: parent.radius
                }
                FocusRing {
                    shown: searchButton.visualFocus
                    focused: searchButton.activeFocus
                    shapeRadius: parent.radius
                }
            }

            contentItem: Text {
                text: Icons.search
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.family: Theme.iconFont
                font.pixelSize: Theme.iconSizeMedium
                color: Theme.textSecondary
            }
        }
    }
}
