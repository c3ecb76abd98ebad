import QtQuick
import Tollgard.Theme

// A drop shadow around its parent, drawn from one shared nine-patch image.
// The parent's own shape covers the inside; only the rim shows.
BorderImage {
    id: root

    property ShadowSpec shadow: Theme.cardShadow
    property real cornerRadius: 12

    readonly property int margin: Theme.shadowMargin(shadow.blurRadius)
    readonly property int patch: margin + Math.ceil(cornerRadius)

    x: shadow.offset.x - margin
    y: shadow.offset.y - margin
    width: parent ? parent.width + 2 * margin : 0
    height: parent ? parent.height + 2 * margin : 0
    source: "image://tollgardshadow/" + shadow.blurRadius + "/" + cornerRadius
    border.left: patch
    border.right: patch
    border.top: patch
    border.bottom: patch
    opacity: shadow.opacity
    cache: true
}
