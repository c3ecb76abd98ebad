import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

// One guest of a Proxmox VE node: the glyph of its kind, its name, its kind
// and id, and whether it runs. Opens the guest's page.
RowCard {
    id: row

    required property string glyph
    required property string name
    required property string idText
    required property string statusText
    required property int statusTone

    Accessible.name: name

    contentItem: RowLayout {
        spacing: 0
        Label {
            Layout.alignment: Qt.AlignVCenter
            text: Icons[row.glyph] ?? ""
            font.family: Theme.iconFont
            font.pixelSize: Theme.iconSizeMedium
            color: Theme.text
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacingRow
            spacing: Theme.spacingXXSmall
            EmphasisLabel {
                Layout.fillWidth: true
                text: row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.fontSizeBody
                color: Theme.textPrimary
            }
            Label {
                text: row.idText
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
