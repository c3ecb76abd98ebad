import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

// One physical disk: its device path, its health word in the tone of its
// health, its model and its size. Opens the disk's page.
RowCard {
    id: row

    required property string devicePath
    required property string modelText
    required property string sizeText
    required property string healthText
    required property int healthTone

    Accessible.name: devicePath

    contentItem: ColumnLayout {
        spacing: Theme.spacingXSmall
        RowLayout {
            Layout.fillWidth: true
            EmphasisLabel {
                Layout.fillWidth: true
                text: row.devicePath
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.fontSizeBody
                color: Theme.textPrimary
            }
            Label {
                text: row.healthText
                textFormat: Text.PlainText
                font.pixelSize: Theme.fontSizeCaption
                color: Theme.toneColor(row.healthTone, Theme.isDark)
            }
        }
        Label {
            Layout.fillWidth: true
            text: row.modelText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Theme.fontSizeCaption
            color: Theme.textSecondary
        }
        Label {
            text: row.sizeText
            font.pixelSize: Theme.fontSizeCaption
            color: Theme.textSecondary
        }
    }
}
