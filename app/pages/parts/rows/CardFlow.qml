import QtQuick
import QtQuick.Layouts
import Tollgard.Theme

// Cards of one section (containers, sites, machines) side by side in as
// many columns as fit at their narrowest, one column in a narrow window.
// Each card says `Layout.fillWidth: true` and
// `Layout.preferredWidth: Theme.cardMinWidth`, so the columns share the width
// alike; Tab goes through them row by row, in reading order.
GridLayout {
    Layout.fillWidth: true
    columnSpacing: Theme.spacingSmall
    rowSpacing: Theme.spacingSmall
    columns: Math.max(1, Math.floor((width + columnSpacing) / (Theme.cardMinWidth + columnSpacing)))
}
