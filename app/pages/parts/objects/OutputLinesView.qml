import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

// Remote output (logs, an inspection document) as plain lines in a
// monospaced font. Only the lines in sight are drawn, so megabytes of output
// keep the page responsive; the view grows with the output up to a limit and
// scrolls beyond it. The Copy button (or Ctrl+C while the view has the
// focus) puts the whole output on the clipboard; a drag selects within a
// line, which Ctrl+C then copies.
Rectangle {
    id: view

    required property var lines
    property string placeholder
    // What the output is ("Logs"), for a screen reader; the placeholder
    // only says that nothing is loaded yet.
    property string name
    // The height the view grows to before it scrolls.
    property int maximumHeight: 24 * lineHeight
    readonly property int lineHeight: Math.ceil(metrics.height) + Theme.spacingXXSmall
    property alias listName: list.objectName

    // The whole output as one text, lines joined as they came.
    function allText() {
        const parts = []
        for (let i = 0; i < view.lines.rowCount(); ++i)
            parts.push(view.lines.data(view.lines.index(i, 0)))
        return parts.join("\n")
    }

    function copyAll() {
        clipboard.text = view.allText()
        clipboard.selectAll()
        clipboard.copy()
        clipboard.text = ""
        copyButton.copied = true
    }

    // Qt Quick has no clipboard of its own: a text editor nobody sees copies.
    TextEdit {
        id: clipboard
        visible: false
        textFormat: TextEdit.PlainText
    }

    Layout.fillWidth: true
    implicitHeight: Math.max(Theme.touchSize, Math.min(maximumHeight, list.contentHeight + 2 * Theme.spacingSmall)
                                                  + (copyButton.visible ? copyButton.height : 0))
    radius: Theme.radiusMedium
    color: "transparent"
    border.width: Theme.strokeWidth
    border.color: list.activeFocus ? Theme.accent : Theme.cardStroke

    FocusRing {
        shown: list.activeFocus
        shapeRadius: view.radius
    }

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
        anchors.topMargin: copyButton.visible ? copyButton.height + Theme.spacingXSmall : Theme.spacingSmall
        clip: true
        model: view.lines
        activeFocusOnTab: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Accessible.role: Accessible.List
        Accessible.name: view.name.length > 0 ? view.name : view.placeholder
        Accessible.description: list.count === 0 ? view.placeholder : ""
        Keys.onUpPressed: list.flick(0, 800)
        Keys.onDownPressed: list.flick(0, -800)
        Keys.onPressed: event => {
            if (event.matches(StandardKey.Copy) && list.count > 0) {
                view.copyAll()
                event.accepted = true
            }
        }

        delegate: TextEdit {
            required property string display
            width: ListView.view.width
            text: display
            readOnly: true
            selectByMouse: true
            activeFocusOnTab: false
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.WrapAnywhere
            font.family: "monospace"
            font.pixelSize: Theme.fontSizeTiny
            color: Theme.textPrimary
            selectionColor: Theme.accent
            selectedTextColor: ThemePalette.white
        }
    }

    Button {
        id: copyButton
        objectName: list.objectName.length > 0 ? list.objectName + "Copy" : ""

        // Says so for a moment after a copy.
        property bool copied: false

        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: Theme.spacingXSmall
        visible: list.count > 0
        text: copied ? Strings.text("common.copied") : Strings.text("common.copy")
        font.pixelSize: Theme.fontSizeCaption
        Accessible.name: Strings.text("common.copy")
        onClicked: view.copyAll()

        Timer {
            running: copyButton.copied
            interval: 1500
            onTriggered: copyButton.copied = false
        }
    }
}
