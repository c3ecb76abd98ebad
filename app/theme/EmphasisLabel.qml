import QtQuick
import QtQuick.Controls
import Tollgard.Theme

// Only the family changes: colour, size and the disabled grey are the label
// style's.
Label {
    font.family: Theme.secondaryFont
}
