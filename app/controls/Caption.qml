import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard.Theme

// The name of a field, above it ("Address", "Port").
Label {
    font.family: Theme.secondaryFont
    color: Theme.textPrimary
    wrapMode: Text.Wrap
    Layout.fillWidth: true
}
