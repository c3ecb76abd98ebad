import QtQuick
import Tollgard.Theme

// A drop shadow around its parent with the default look of a shadow that is
// not a card's: a soft white glow, half opaque, 10 units right and down.
// Values set on a shadow itself (a card's) outrank these.
ShadowImage {
    readonly property int margin: Theme.shadowMargin(blurRadius)

    blurRadius: 15
    shadowOpacity: 0.5
    shadowColor: ThemePalette.white
    offset: Qt.point(10, 10)

    x: offset.x - margin
    y: offset.y - margin
    width: parent ? parent.width + 2 * margin : 0
    height: parent ? parent.height + 2 * margin : 0
}
