import QtQuick
import Tollgard.Theme

// The keyboard focus mark: an accent outline just outside the control's own
// shape, shown while the control holds focus that came from the keyboard
// (Tab, Backtab, a shortcut: the control's visualFocus), and, while the user
// moves by keyboard (Theme.keyboardFocus), wherever the focus is: given back
// by a dialog, by Back or Escape, or by a button that worked. Never after a
// click. Place it in the control's background; the control must not clip.
Rectangle {
    objectName: "focusRing"

    // The control's visualFocus.
    property bool shown: false
    // The control's activeFocus.
    property bool focused: false
    // The corner radius of the shape it surrounds.
    property real shapeRadius: 0

    readonly property int gap: Theme.focusWidth

    anchors.fill: parent
    anchors.margins: -(gap + Theme.focusWidth)
    radius: shapeRadius > 0 ? shapeRadius + gap + Theme.focusWidth : 0
    color: "transparent"
    border.width: Theme.focusWidth
    border.color: Theme.accent
    visible: shown || focused && Theme.keyboardFocus
}
