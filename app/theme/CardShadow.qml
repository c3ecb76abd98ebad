import QtQuick
import Tollgard.Theme

// A drop shadow around its parent, optionally with the parent's own surface
// (surfaceColor, strokeColor, strokeWidth) painted into the same picture.
// The shadow object's values are never changed here.
ShadowImage {
    property ShadowSpec shadow: Theme.cardShadow

    readonly property int margin: Theme.shadowMargin(shadow.blurRadius)

    x: shadow.offset.x - margin
    y: shadow.offset.y - margin
    width: parent ? parent.width + 2 * margin : 0
    height: parent ? parent.height + 2 * margin : 0
    blurRadius: shadow.blurRadius
    shadowOpacity: shadow.opacity
    offset: shadow.offset
    shadowColor: shadow.color
}
