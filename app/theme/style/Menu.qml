import QtQuick
import QtQuick.Templates as T
import Tollgard.Theme

// A menu: its items on the card surface with the card's outline, as a
// picker's list shows its entries.
T.Menu {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    padding: Theme.spacingXSmall
    margins: 0
    font.family: Theme.primaryFont
    font.pixelSize: Theme.fontSizeBody

    delegate: MenuItem {}

    contentItem: ListView {
        implicitHeight: contentHeight
        model: control.contentModel
        interactive: Window.window ? contentHeight + control.topPadding + control.bottomPadding > Window.window.height
                                   : false
        clip: true
        currentIndex: control.currentIndex
        highlightMoveDuration: 0
    }

    background: Rectangle {
        implicitWidth: Theme.fieldWidth
        implicitHeight: Theme.touchSize
        color: Theme.cardBackground
        radius: Theme.radiusMedium
        border.width: Theme.strokeWidth
        border.color: Theme.cardStroke
    }
}
