import QtQuick
import QtQuick.Templates as T
import Tollgard.Theme

// Plain text by default: labels mostly show what servers send, and rich text
// would let that text style itself or reach for resources.
T.Label {
    color: enabled ? Theme.text : Theme.disabled
    linkColor: Theme.accent
    font.family: Theme.primaryFont
    font.pixelSize: Theme.fontSizeBody
    textFormat: Text.PlainText
}
