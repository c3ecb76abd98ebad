import QtQuick
import QtQuick.Templates as T
import Tollgard.Theme

// A plain outlined container: a 1-unit outline with square corners and no
// fill, padding or shadow of its own (a Card is the rounded, filled panel).
T.Pane {
    id: control

    property color strokeColor: Theme.isDark ? ThemePalette.grey5 : ThemePalette.grey2
    property real strokeWidth: Theme.strokeWidth

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    padding: 0

    background: Rectangle {
        color: "transparent"
        radius: 0
        border.color: control.strokeColor
        border.width: control.strokeWidth
    }
}
