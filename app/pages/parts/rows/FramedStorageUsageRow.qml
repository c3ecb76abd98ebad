import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

// One datastore as a card of its own: its name, its used and total sizes
// and a bar of how full it is. No tap.
Card {
    required property string name
    required property double fraction
    required property string usageText

    padding: Theme.compactPadding

    ColumnLayout {
        width: parent.width
        spacing: Theme.spacingCompact
        RowLayout {
            Layout.fillWidth: true
            EmphasisLabel {
                Layout.fillWidth: true
                text: name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.fontSizeBody
                color: Theme.textPrimary
            }
            Label {
                text: usageText
                font.pixelSize: Theme.fontSizeCaption
                color: Theme.textSecondary
            }
        }
        UsageBar {
            Layout.fillWidth: true
            value: fraction
        }
    }
}
