import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard.Theme
import Tollgard.Localization

// A page with its own bar: a back button and the page's title.
Page {
    id: page

    property color barBackgroundColor: Theme.pageBackground
    property color barTextColor: Theme.textPrimary
    property color iconColor: Theme.textPrimary
    property bool backButtonVisible: true

    signal backRequested()

    header: Rectangle {
        implicitHeight: Theme.touchSize + Theme.spacingSmall
        color: page.barBackgroundColor

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: Theme.spacingXSmall
            anchors.rightMargin: Theme.spacingLarge
            spacing: Theme.spacingXSmall

            ToolButton {
                objectName: "navigationBack"
                visible: page.backButtonVisible
                text: Icons.back
                textColor: page.iconColor
                Accessible.name: Strings.text("common.back")
                onClicked: page.backRequested()
            }
            Label {
                objectName: "navigationTitle"
                Layout.fillWidth: true
                text: page.title
                color: page.barTextColor
                font.pixelSize: Theme.fontSizeHeadline
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
        }
    }
}
