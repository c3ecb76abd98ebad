import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

// One storage or datastore under an overview card: its name and its used
// and total sizes on one line, and a bar of how full it is. No tap.
ColumnLayout {
    required property string name
    required property double fraction
    required property string usageText

    spacing: Theme.spacingXSmall

    RowLayout {
        Layout.fillWidth: true
        Label {
            Layout.fillWidth: true
            text: name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Theme.fontSizeFootnote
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
