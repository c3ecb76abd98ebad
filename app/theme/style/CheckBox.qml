import QtQuick
import QtQuick.Templates as T
import Tollgard.Theme

// The tint is AccentLight / White, Grey3 / Grey6 while disabled.
T.CheckBox {
    id: control
    // Named by its text, else by the caption beside it.
    Accessible.name: text.length > 0 ? text : AccessibleNames.fieldName(control, "")

    readonly property color tint: control.enabled ? Theme.indicator : Theme.disabled

    implicitWidth: Math.max(Theme.touchSize, implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(Theme.touchSize, implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: Theme.spacingSmall
    spacing: Theme.spacingSmall
    font.family: Theme.primaryFont
    font.pixelSize: Theme.fontSizeBody

    indicator: Rectangle {
        implicitWidth: Theme.indicatorSize
        implicitHeight: Theme.indicatorSize
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: Theme.radiusSmall
        color: control.checkState === Qt.Unchecked ? "transparent" : control.tint
        border.width: Theme.focusWidth
        border.color: control.tint

        Text {
            anchors.centerIn: parent
            visible: control.checkState !== Qt.Unchecked
            text: control.checkState === Qt.PartiallyChecked ? Icons.minus : Icons.check
            font.family: Theme.iconFont
            font.pixelSize: Theme.iconSizeSmall
            color: Theme.isDark ? ThemePalette.black : ThemePalette.white
        }

        FocusRing {
            shown: control.visualFocus
            focused: control.activeFocus
            shapeRadius: parent.radius
        }
    }

    contentItem: Text {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        font: control.font
        color: control.enabled ? Theme.text : Theme.disabled
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
}
