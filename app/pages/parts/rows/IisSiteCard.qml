import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

// One IIS site (a row of IisSiteCardViewModel): its name and state, its
// bindings on one line and its application pool. Where the page opens the
// site (`tappable`), the card is a button with a chevron: a tap, or Enter or
// Space while it has the keyboard focus, raises `tapped`; elsewhere it only
// shows the site and takes no focus.
RowCard {
    id: card

    required property string name
    required property string stateText
    required property int stateTone
    required property string bindingsText
    required property string appPoolText
    property bool tappable: false

    signal tapped()

    focusPolicy: tappable ? Qt.StrongFocus : Qt.NoFocus
    Accessible.role: tappable ? Accessible.Button : Accessible.StaticText
    Accessible.name: name
    Accessible.description: stateText
    onClicked: if (card.tappable) card.tapped()

    contentItem: ColumnLayout {
        spacing: Theme.spacingCompact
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
            Label {
                Layout.alignment: Qt.AlignTop
                visible: card.tappable
                font.family: Theme.iconFont
                font.pixelSize: Theme.iconSizeSmall
                color: Theme.textSecondary
                text: Icons.chevronRight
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
