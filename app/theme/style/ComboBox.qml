import QtQuick
import QtQuick.Templates as T
import Tollgard.Theme

// The picker: the chosen item in Grey7 / White, Grey3 / Grey6 while disabled,
// on a transparent background.
T.ComboBox {
    id: control

    readonly property color textColor: enabled ? Theme.pickerText : Theme.disabled
    // The colour of a title a page shows with the picker (the label above it).
    readonly property color titleColor: enabled ? (Theme.isDark ? ThemePalette.grey2 : ThemePalette.grey7) : Theme.disabled

    implicitWidth: Math.max(Theme.touchSize, implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(Theme.touchSize, implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    leftPadding: Theme.spacingSmall
    rightPadding: Theme.spacingSmall + indicator.width
    font.family: Theme.primaryFont
    font.pixelSize: Theme.fontSizeBody
    // Named by the caption above it (its value is no name), unless the page
    // names it.
    Accessible.name: AccessibleNames.fieldName(control, "")

    delegate: T.ItemDelegate {
        id: item
        required property int index
        required property var model
        width: ListView.view.width
        implicitHeight: Theme.touchSize
        padding: Theme.spacingMedium
        highlighted: control.highlightedIndex === index
        font: control.font
        contentItem: Text {
            text: control.textRole ? item.model[control.textRole] : item.model.modelData
            font: item.font
            color: item.highlighted ? ThemePalette.white : Theme.pickerText
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        background: Rectangle {
            color: item.highlighted ? Theme.accent : "transparent"
            radius: Theme.radiusMedium
        }
    }

    indicator: Text {
        x: control.mirrored ? control.leftPadding : control.width - width - Theme.spacingXSmall
        y: control.topPadding + (control.availableHeight - height) / 2
        text: Icons.expandMore
        font.family: Theme.iconFont
        font.pixelSize: Theme.iconSizeMedium
        color: control.textColor
    }

    contentItem: Text {
        text: control.displayText
        font: control.font
        color: control.textColor
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }

    // The outline turns accent while the picker has focus; from the keyboard
    // the focus mark surrounds it as well.
    background: Rectangle {
        implicitWidth: Theme.fieldWidth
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

    popup: T.Popup {
        y: control.height
        width: control.width
        implicitHeight: Math.min(contentItem.implicitHeight + topPadding + bottomPadding,
                                 control.Window.height > 0 ? control.Window.height / 2 : Theme.formMaxWidth / 2)
        padding: Theme.spacingXSmall

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.delegateModel
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0
        }

        background: Rectangle {
            color: Theme.cardBackground
            radius: Theme.radiusMedium
            border.width: Theme.strokeWidth
            border.color: Theme.cardStroke
        }
    }
}
