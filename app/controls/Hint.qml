import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard.Theme

// A line that explains a field or a choice, in the secondary-text tone
// (readable on a card and on the page).
Label {
    font.pixelSize: Theme.fontSizeCaption
    color: Theme.toneColor(Tone.Neutral, Theme.isDark)
    wrapMode: Text.Wrap
    Layout.fillWidth: true
}
