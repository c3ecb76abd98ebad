import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard.Theme

// One row of an object's card: a caption, and its value at the end, cut at
// its end when it does not fit (or wrapped, for a state).
RowLayout {
    id: row

    property string caption
    property string value
    property color valueColor: Theme.textPrimary
    property bool wraps: false
    property bool emphasis: false
    property alias valueName: valueLabel.objectName

    spacing: Theme.spacingMedium
    Layout.fillWidth: true

    Label {
        text: row.caption
        color: Theme.textSecondary
        Layout.alignment: Qt.AlignTop
    }
    Label {
        id: valueLabel
        Layout.fillWidth: true
        text: row.value
        color: row.valueColor
        font.family: row.emphasis ? Theme.secondaryFont : Theme.primaryFont
        font.weight: row.emphasis ? Font.DemiBold : Font.Normal
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignRight
        elide: row.wraps ? Text.ElideNone : Text.ElideRight
        wrapMode: row.wraps ? Text.Wrap : Text.NoWrap
        maximumLineCount: row.wraps ? 4 : 1
    }
}
