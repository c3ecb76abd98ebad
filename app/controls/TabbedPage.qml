import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard.Theme

// Pages side by side behind a bar of tabs, one per child page (its title).
// By keyboard: Tab reaches the bar, Left and Right change the tab.
Page {
    id: page

    default property alias pages: stack.data
    property alias currentIndex: stack.currentIndex
    property color barBackgroundColor: Theme.isDark ? ThemePalette.grey8 : ThemePalette.white
    property color barTextColor: Theme.isDark ? ThemePalette.white : ThemePalette.fuchsia
    property color unselectedTabColor: Theme.isDark ? ThemePalette.grey8 : ThemePalette.grey2
    property color selectedTabColor: Theme.isDark ? ThemePalette.grey2 : ThemePalette.grey8

    header: Rectangle {
        implicitHeight: Theme.touchSize
        color: page.barBackgroundColor

        Row {
            anchors.fill: parent

            Repeater {
                model: stack.count
                delegate: AbstractButton {
                    id: tab
                    required property int index
                    readonly property bool selected: index === stack.currentIndex
                    objectName: "tab" + index
                    width: page.width / Math.max(1, stack.count)
                    height: parent.height
                    text: stack.children[index] ? (stack.children[index].title ?? "") : ""
                    font.family: Theme.primaryFont
                    font.pixelSize: Theme.fontSizeBody
                    onClicked: stack.currentIndex = index
                    Keys.onLeftPressed: if (stack.currentIndex > 0) stack.currentIndex -= 1
                    Keys.onRightPressed: if (stack.currentIndex < stack.count - 1) stack.currentIndex += 1

                    contentItem: Text {
                        text: tab.text
                        font: tab.font
                        textFormat: Text.PlainText
                        color: tab.selected ? page.barTextColor : page.unselectedTabColor
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }
                    background: Item {
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: Theme.spacingXXSmall
                            color: tab.selected ? page.selectedTabColor : "transparent"
                        }
                        FocusRing {
                            shown: tab.visualFocus
                            focused: tab.activeFocus
                        }
                    }
                }
            }
        }
    }

    StackLayout {
        id: stack
        anchors.fill: parent
    }
}
