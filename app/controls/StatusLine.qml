import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard.Theme

// The outcome of an action on a page ("Connected.", "Authentication
// failed."), in the colour of its tone, with a busy mark while the action
// runs. Hidden while the text is empty.
RowLayout {
    id: line

    property string text
    // A Theme::Tone value (Tone.Success, ...).
    property int tone: Tone.None
    property bool busy: false
    // The line scrolls into sight whenever it says something new (the
    // outcome of a transfer below the fold), inside a view that keeps the
    // focus in sight (FormView, or a view declaring a FocusReveal).
    property bool bringsIntoSight: false

    function bringIntoSight() {
        for (let at = line.parent; at; at = at.parent) {
            if (at.focusReveal) {
                at.focusReveal.reveal(line)
                return
            }
        }
    }

    // After the layout has placed the line.
    Timer {
        id: revealTimer
        interval: 50
        onTriggered: line.bringIntoSight()
    }
    onTextChanged: if (bringsIntoSight && text.length > 0) revealTimer.restart()

    visible: text.length > 0
    spacing: Theme.spacingSmall
    Layout.fillWidth: true

    BusyIndicator {
        Layout.alignment: Qt.AlignTop
        Layout.preferredWidth: Theme.iconSizeMedium
        Layout.preferredHeight: Theme.iconSizeMedium
        padding: 0
        running: line.busy
        visible: line.busy
    }

    Label {
        Layout.fillWidth: true
        text: line.text
        color: Theme.toneColor(line.tone, Theme.isDark)
        font.pixelSize: Theme.fontSizeFootnote
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        textFormat: Text.PlainText
    }
}
