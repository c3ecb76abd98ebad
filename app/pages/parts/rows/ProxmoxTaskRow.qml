import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

// One task of a Proxmox server: its type, what it worked on, when it
// started and who started it, and its state in the tone of its state.
// Shows the task's log.
RowCard {
    id: row

    required property string typeText
    required property string metaText
    required property string statusText
    required property int statusTone

    Accessible.name: typeText

    contentItem: RowLayout {
        spacing: Theme.spacingSmall
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingXXSmall
            EmphasisLabel {
                Layout.fillWidth: true
                text: row.typeText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.fontSizeFootnote
                color: Theme.textPrimary
            }
            Label {
                Layout.fillWidth: true
                text: row.metaText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.fontSizeTiny
                color: Theme.textSecondary
            }
        }
        Label {
            Layout.alignment: Qt.AlignVCenter
            text: row.statusText
            font.pixelSize: Theme.fontSizeFootnote
            color: Theme.toneColor(row.statusTone, Theme.isDark)
        }
    }
}
