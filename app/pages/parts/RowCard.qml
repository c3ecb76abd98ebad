import QtQuick
import QtQuick.Templates as T
import Tollgard.Theme

// A card that stands for one row of a list and opens what it shows: a tap,
// or Enter or Space while it holds the keyboard focus, raises clicked. The
// row's own views are its contentItem.
T.AbstractButton {
    id: card

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 14
    focusPolicy: Qt.StrongFocus

    Keys.onReturnPressed: card.clicked()
    Keys.onEnterPressed: card.clicked()

    background: Item {
        CardShadow {
            shadow: Theme.cardShadow
            cornerRadius: Theme.radiusLarge
            surfaceColor: Theme.cardBackground
            strokeColor: Theme.cardStroke
            strokeWidth: Theme.strokeWidth
        }
        FocusRing {
            shown: card.visualFocus
            shapeRadius: Theme.radiusLarge
        }
    }
}
