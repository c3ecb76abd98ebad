import QtQuick
import QtQuick.Controls
import Tollgard.Theme

// Keeps its colour while disabled: the colour is set here, above the label
// style's disabled grey.
Label {
    color: Theme.textSecondary
    font.family: Theme.secondaryFont
    font.pixelSize: Theme.fontSizeCaption
    font.letterSpacing: Theme.captionLetterSpacing
}
