import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard.Theme

// Remote output (logs, an inspection document) as plain lines in a
// monospaced font. Only the lines in sight are drawn, so megabytes of output
// keep the page responsive; the view grows with the output up to a limit and
// scrolls beyond it.
Rectangle {
    id: view

    required property var lines
    property string placeholder
    // The height the view grows to before it scrolls.
    property int maximumHeight: 24 * lineHeight
    readonly property int lineHeight: Math.ceil(metrics.height) + Theme.spacingXXSmall
    property alias listName: list.objectName

    Layout.fillWidth: true
    implicitHeight: Math.max(Theme.touchSize, Math.min(maximumHeight, list.contentHeight + 2 * Theme.spacingSmall))
    radius: Theme.radiusMedium
    color: "transparent"
    border.width: Theme.strokeWidth
    border.color: list.activeFocus ? Theme.accent : Theme.cardStroke

    FontMetrics {
        id: metrics
        font.family: "monospace"
        font.pixelSize: Theme.fontSizeTiny
    }

    Label {
        anchors.fill: parent
        anchors.margins: Theme.spacingSmall
        visible: list.count === 0
        text: view.placeholder
        color: Theme.placeholder
        wrapMode: Text.Wrap
    }

    ListView {
        id: list
        anchors.fill: parent
        anchors.margins: Theme.spacingSmall
        clip: true
        model: view.lines
        activeFocusOnTab: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Keys.onUpPressed: list.flick(0, 800)
        Keys.onDownPressed: list.flick(0, -800)

        delegate: Text {
            required property string display
            width: ListView.view.width
            text: display
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            font.family: "monospace"
            font.pixelSize: Theme.fontSizeTiny
            color: Theme.textPrimary
        }
    }
}
