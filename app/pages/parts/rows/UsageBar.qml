import QtQuick
import QtQuick.Controls
import Tollgard.Theme

// How full a storage is, in the success tone whatever the fill.
ProgressBar {
    id: bar

    contentItem: Item {
        implicitHeight: 6 // intrinsic: the bar's own thickness
        Rectangle {
            width: bar.visualPosition * parent.width
            height: parent.height
            radius: height / 2
            color: Theme.toneMarkColor(Tone.Success, Theme.isDark)
        }
    }
}
