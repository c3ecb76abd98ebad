import QtQuick
import Tollgard.Theme

// A drop shadow around its parent. The parent's own shape covers the inside;
// only the rim shows. The shadow object's values are never changed here.
ShadowImage {
    property ShadowSpec shadow: Theme.cardShadow

    readonly property int margin: Theme.shadowMargin(shadow.blurRadius)

    x: shadow.offset.x - margin
    y: shadow.offset.y - margin
    width: parent ? parent.width + 2 * margin : 0
    height: parent ? parent.height + 2 * margin : 0
    blurRadius: shadow.blurRadius
    opacity: shadow.opacity
}
