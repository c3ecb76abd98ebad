import QtQuick
import QtQuick.Templates as T
import Tollgard.Theme

// The application's card: a filled, outlined, rounded panel with its content
// inset by 16 and the card shadow of the current appearance. Fill, outline
// and shadow are one cached picture.
T.Pane {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    padding: Theme.spacingLarge

    background: Item {
        CardShadow {
            shadow: Theme.cardShadow
            cornerRadius: Theme.radiusLarge
            surfaceColor: Theme.cardBackground
            strokeColor: Theme.cardStroke
            strokeWidth: Theme.strokeWidth
        }
    }
}
