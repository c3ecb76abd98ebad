import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

// One virtual switch, physical NIC or VMkernel adapter of an ESXi host: its
// name with, for NICs and adapters, a text at the end of the line (the link
// state in its tone, or the address), and its detail lines. No tap.
Card {
    id: row

    required property string name
    property string sideText: ""
    property int sideTone: Tone.Neutral
    property var lines: []

    padding: Theme.compactPadding

    ColumnLayout {
        width: parent.width
        spacing: Theme.spacingXSmall
        RowLayout {
            Layout.fillWidth: true
            EmphasisLabel {
                Layout.fillWidth: true
                text: row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.fontSizeBody
                color: Theme.textPrimary
            }
            Label {
                visible: row.sideText.length > 0
                text: row.sideText
                textFormat: Text.PlainText
                font.pixelSize: Theme.fontSizeCaption
                color: Theme.toneColor(row.sideTone, Theme.isDark)
            }
        }
        Repeater {
            model: row.lines
            delegate: Label {
                required property string modelData
                Layout.fillWidth: true
                text: modelData
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.fontSizeCaption
                color: Theme.textSecondary
            }
        }
    }
}
