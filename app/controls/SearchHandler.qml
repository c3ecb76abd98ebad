import QtQuick
import QtQuick.Controls
import Tollgard.Theme

// The search field the shell attaches to a page's bar: the search bar's
// colours on a background of its own, without a minimum size.
TextField {
    id: control

    property color backgroundColor: "transparent"

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    color: enabled ? Theme.pickerText : Theme.disabled
    placeholderTextColor: enabled ? ThemePalette.grey5 : Theme.disabled

    background: Rectangle {
        color: control.backgroundColor
        radius: Theme.radiusMedium
        border.width: control.activeFocus ? Theme.strokeWidth : 0
        border.color: Theme.accent
    }
}
