import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

// The tab bar at the foot of a kind's sections (Proxmox VE, Backup Server,
// ESXi): one text button per panel, the selected one in the accent tone and
// the others neutral. The selection lives in the view alone; a body starts on
// its first panel and no poll changes it.
Rectangle {
    id: bar

    // The captions, in panel order, and the object name of each button.
    required property var captions
    required property var buttonNames
    property int currentIndex: 0

    implicitHeight: row.implicitHeight + 2 * Theme.spacingSmall

    function step(from, by) {
        const to = from + by
        if (to < 0 || to >= buttons.count)
            return
        bar.currentIndex = to
        buttons.itemAt(to).forceActiveFocus(Qt.TabFocusReason)
    }
    color: Theme.pageBackground

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.topMargin: Theme.spacingSmall
        anchors.bottomMargin: Theme.spacingSmall
        spacing: 0

        Repeater {
            id: buttons
            model: bar.captions
            delegate: ToolButton {
                required property string modelData
                required property int index
                objectName: bar.buttonNames[index] ?? ""
                Layout.fillWidth: true
                text: modelData
                font.pixelSize: Theme.fontSizeTiny
                font.family: Theme.primaryFont
                textColor: Theme.toneColor(index === bar.currentIndex ? Tone.Accent : Tone.Neutral, Theme.isDark)
                Accessible.role: Accessible.PageTab
                Accessible.selected: index === bar.currentIndex
                onClicked: bar.currentIndex = index
                // Left and Right select the neighbouring panel and keep the
                // focus on its button.
                Keys.onLeftPressed: bar.step(index, -1)
                Keys.onRightPressed: bar.step(index, 1)
            }
        }
    }
}
