import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard.Theme

// The title of a group of fields, above its card (FormCard shows one).
Label {
    font.family: Theme.secondaryFont
    font.pixelSize: Theme.fontSizeCaption
    font.weight: Font.DemiBold
    font.letterSpacing: Theme.captionLetterSpacing
    color: Theme.toneColor(Tone.Neutral, Theme.isDark)
    // One line: a wrapped label's height follows its width, which Qt Quick
    // layouts do not redo once the width settles (a header stayed two lines
    // tall above its card).
    elide: Text.ElideRight
    Layout.fillWidth: true
    Layout.leftMargin: Theme.spacingXSmall
    Accessible.role: Accessible.Heading
}
