import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

// A tab panel of one list: its title, the rows (drawn only while in sight,
// so a long list stays quick) and, when the last poll brought none, a line
// saying so.
ListView {
    id: panel

    required property string title
    required property bool empty
    required property string emptyText
    property string emptyLabelName: ""
    // What a row's width is: the panel less its margins.
    readonly property real rowWidth: width - leftMargin - rightMargin

    clip: true
    spacing: Theme.spacingSmall
    leftMargin: Theme.spacingLarge
    rightMargin: Theme.spacingLarge
    topMargin: Theme.spacingLarge
    bottomMargin: Theme.spacingLarge
    reuseItems: true
    keyNavigationEnabled: false
    ScrollBar.vertical: ScrollBar {}

    header: EmphasisLabel {
        width: panel.rowWidth
        bottomPadding: Theme.spacingSmall
        text: panel.title
        font.pixelSize: Theme.fontSizeHeadline
        color: Theme.textPrimary
    }
    footer: Label {
        objectName: panel.emptyLabelName
        width: panel.rowWidth
        visible: panel.empty
        topPadding: Theme.spacingSmall
        text: panel.emptyText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.fontSizeFootnote
        color: Theme.textSecondary
    }
}
