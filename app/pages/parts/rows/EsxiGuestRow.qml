import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

// One virtual machine of an ESXi host: its name and power state, and its
// CPU clock, configured memory and uptime. Opens the machine's page.
RowCard {
    id: row

    required property string name
    required property string stateText
    required property int stateTone
    required property string cpuText
    required property string memoryText
    required property string uptimeText

    Accessible.name: name

    contentItem: ColumnLayout {
        spacing: Theme.spacingCompact
        RowLayout {
            Layout.fillWidth: true
            EmphasisLabel {
                Layout.fillWidth: true
                text: row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.textPrimary
            }
            Label {
                text: row.stateText
                font.pixelSize: Theme.fontSizeCaption
                color: Theme.toneColor(row.stateTone, Theme.isDark)
            }
        }
        RowLayout {
            spacing: Theme.spacingLarge
            Repeater {
                model: [row.cpuText, row.memoryText, row.uptimeText]
                delegate: Label {
                    required property string modelData
                    text: modelData
                    font.pixelSize: Theme.fontSizeCaption
                    color: Theme.textSecondary
                }
            }
        }
    }
}
