import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

// One IIS site (a row of IisSiteCardViewModel): its name and state, its
// bindings on one line and its application pool. A tap raises `tapped`
// only where the page opens the site.
Card {
    id: card

    required property string name
    required property string stateText
    required property int stateTone
    required property string bindingsText
    required property string appPoolText
    property bool tappable: false

    signal tapped()

    padding: 14
    TapHandler {
        enabled: card.tappable
        onTapped: card.tapped()
    }

    ColumnLayout {
        width: parent.width
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            EmphasisLabel {
                Layout.fillWidth: true
                text: card.name
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textPrimary
            }
            Label {
                Layout.alignment: Qt.AlignTop
                text: card.stateText
                textFormat: Text.PlainText
                font.pixelSize: Theme.fontSizeCaption
                color: Theme.toneColor(card.stateTone, Theme.isDark)
            }
        }
        Label {
            Layout.fillWidth: true
            text: card.bindingsText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Theme.fontSizeCaption
            color: Theme.textSecondary
        }
        Label {
            Layout.fillWidth: true
            text: card.appPoolText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.fontSizeCaption
            color: Theme.textSecondary
        }
    }
}
