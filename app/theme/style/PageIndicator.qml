import QtQuick
import QtQuick.Templates as T
import Tollgard.Theme

// One mark per item; the current item's mark stands out. No disabled look.
T.PageIndicator {
    id: control

    readonly property color indicatorColor: Theme.isDark ? ThemePalette.grey5 : ThemePalette.grey2
    readonly property color selectedIndicatorColor: Theme.isDark ? ThemePalette.grey1 : ThemePalette.grey8

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: Theme.spacingSmall
    spacing: Theme.spacingSmall

    delegate: Rectangle {
        required property int index
        implicitWidth: Theme.spacingSmall
        implicitHeight: Theme.spacingSmall
        radius: width / 2
        color: index === control.currentIndex ? control.selectedIndicatorColor : control.indicatorColor
    }

    contentItem: Row {
        spacing: control.spacing
        Repeater {
            model: control.count
            delegate: control.delegate
        }
    }
}
