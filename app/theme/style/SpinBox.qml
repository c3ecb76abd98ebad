import QtQuick
import QtQuick.Templates as T
import Tollgard.Theme

// A value with a minus and a plus beside it, outlined like a picker. The
// steps are the control's own targets (touch size); the control takes the
// focus and steps with the arrow keys.
T.SpinBox {
    id: control
    // Named by the caption above it, unless the page names it.
    Accessible.name: AccessibleNames.fieldName(control, "")

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentItem.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(Theme.touchSize, implicitContentHeight + topPadding + bottomPadding,
                             implicitBackgroundHeight, up.implicitIndicatorHeight, down.implicitIndicatorHeight)
    padding: Theme.spacingXSmall
    leftPadding: padding + (control.mirrored ? (up.indicator ? up.indicator.width : 0) : (down.indicator ? down.indicator.width : 0))
    rightPadding: padding + (control.mirrored ? (down.indicator ? down.indicator.width : 0) : (up.indicator ? up.indicator.width : 0))
    font.family: Theme.primaryFont
    font.pixelSize: Theme.fontSizeBody

    validator: IntValidator {
        locale: control.locale.name
        bottom: Math.min(control.from, control.to)
        top: Math.max(control.from, control.to)
    }

    contentItem: TextInput {
        text: control.displayText
        font: control.font
        color: control.enabled ? Theme.text : Theme.disabled
        selectionColor: Theme.accent
        selectedTextColor: ThemePalette.white
        horizontalAlignment: Qt.AlignHCenter
        verticalAlignment: Qt.AlignVCenter
        readOnly: !control.editable
        // It holds the control's focus: a screen reader names it as the control.
        Accessible.name: control.Accessible.name
        validator: control.validator
        inputMethodHints: control.inputMethodHints
    }

    component Step: Item {
        property string glyph
        property bool possible
        implicitWidth: Theme.touchSize
        implicitHeight: Theme.touchSize
        height: control.height

        Text {
            anchors.centerIn: parent
            text: parent.glyph
            font.family: Theme.iconFont
            font.pixelSize: Theme.iconSizeMedium
            color: control.enabled && parent.possible ? Theme.accent : Theme.disabled
        }
    }

    up.indicator: Step {
        x: control.mirrored ? 0 : control.width - width
        glyph: Icons.add
        possible: control.value < Math.max(control.from, control.to)
    }

    down.indicator: Step {
        x: control.mirrored ? control.width - width : 0
        glyph: Icons.minus
        possible: control.value > Math.min(control.from, control.to)
    }

    background: Rectangle {
        implicitHeight: Theme.touchSize
        color: "transparent"
        radius: Theme.radiusMedium
        border.width: control.activeFocus ? Theme.focusWidth : Theme.strokeWidth
        border.color: control.activeFocus ? Theme.accent : Theme.cardStroke

        FocusRing {
            shown: control.visualFocus
            focused: control.activeFocus
            shapeRadius: parent.radius
        }
    }
}
