import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard.Theme

// One action of an object's actions card: its caption in the action's tone
// on a transparent ground, left-aligned across the card.
Button {
    id: button

    property int tone: Tone.Neutral

    Layout.fillWidth: true
    // A busy action (one running) looks disabled, yet keeps the focus.
    textColor: available ? Theme.toneColor(tone, Theme.isDark) : Theme.disabled
    contentItem: Text {
        text: button.text
        font: button.font
        color: button.textColor
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        color: "transparent"
        radius: Theme.radiusMedium
        FocusRing {
            shown: button.visualFocus
            focused: button.activeFocus
            shapeRadius: parent.radius
        }
    }
}
