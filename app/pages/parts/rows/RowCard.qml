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
    padding: Theme.compactPadding
    focusPolicy: Qt.StrongFocus

    Keys.onReturnPressed: card.clicked()
    Keys.onEnterPressed: card.clicked()
    // As a row of a list panel, Tab and Backtab go row by row through the
    // list, also to rows it has not drawn yet (the panel steps them; Qt's
    // own chain would follow the order the drawn rows happen to lie in).
    Keys.onTabPressed: event => card.stepInList(event, 1)
    Keys.onBacktabPressed: event => card.stepInList(event, -1)

    onActiveFocusChanged: {
        const list = card.ListView.view
        if (activeFocus && list && typeof list.follow === "function")
            list.follow(card)
    }

    function stepInList(event, by) {
        const list = card.ListView.view
        if (list && typeof list.step === "function")
            list.step(event, by)
        else
            event.accepted = false
    }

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
            focused: card.activeFocus
            shapeRadius: Theme.radiusLarge
        }
    }
}
