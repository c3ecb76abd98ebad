import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard.Theme

// The name of a field, above it ("Address", "Port").
Label {
    // The field that follows takes this text as its accessible name.
    readonly property bool isCaption: true
    font.family: Theme.secondaryFont
    color: Theme.textPrimary
    wrapMode: Text.Wrap
    Layout.fillWidth: true
}
