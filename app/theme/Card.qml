import QtQuick
import QtQuick.Templates as T
import Tollgard.Theme

// The application's card: a filled, outlined, rounded panel with its content
// inset by 16 and the card shadow of the current appearance.
T.Pane {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    padding: 16

    background: Rectangle {
        radius: 12
        color: Theme.cardBackground
        border.width: 1
        border.color: Theme.cardStroke

        CardShadow {
            z: -1
            shadow: Theme.cardShadow
            cornerRadius: 12
        }
    }
}
