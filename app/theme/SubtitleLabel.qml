import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard.Theme

Label {
    color: Theme.textPrimary
    font.family: Theme.secondaryFont
    font.pixelSize: Theme.fontSizeSubtitle
    horizontalAlignment: Text.AlignHCenter
    Layout.alignment: Qt.AlignHCenter
    Layout.fillWidth: false
}
