import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

// A host's SQL Server databases in one card (rows of
// MssqlDatabaseRowViewModel): name, state in its tone, size.
Card {
    id: card

    required property var model
    property string rowsName: "databaseRowsStack"

    padding: Theme.compactPadding
    ColumnLayout {
        width: parent.width
        spacing: Theme.spacingRow
        Repeater {
            objectName: card.rowsName
            model: card.model
            delegate: RowLayout {
                required property string name
                required property string stateText
                required property int stateTone
                required property string sizeText
                Layout.fillWidth: true
                spacing: Theme.spacingSmall
                Label {
                    Layout.fillWidth: true
                    text: name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Theme.fontSizeFootnote
                    color: Theme.textPrimary
                }
                Label {
                    Layout.alignment: Qt.AlignVCenter
                    text: stateText
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.fontSizeCaption
                    color: Theme.toneColor(stateTone, Theme.isDark)
                }
                Label {
                    Layout.alignment: Qt.AlignVCenter
                    text: sizeText
                    font.pixelSize: Theme.fontSizeCaption
                    color: Theme.textSecondary
                }
            }
        }
    }
}
