import QtQuick
import QtQuick.Templates as T
import Tollgard.Theme

// The picker: the chosen item in Grey7 / White, Grey3 / Grey6 while disabled.
T.ComboBox {
    id: control

    readonly property color textColor: enabled ? Theme.pickerText : Theme.disabled

    implicitWidth: Math.max(44, implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(44, implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    leftPadding: 8
    rightPadding: 8 + indicator.width
    font.family: Theme.primaryFont
    font.pixelSize: 14

    delegate: T.ItemDelegate {
        id: item
        required property int index
        required property var model
        width: ListView.view.width
        implicitHeight: 40
        padding: 10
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
            radius: 6
        }
    }

    indicator: Text {
        x: control.mirrored ? control.leftPadding : control.width - width - 4
        y: control.topPadding + (control.availableHeight - height) / 2
        text: Icons.expandMore
        font.family: Theme.iconFont
        font.pixelSize: 20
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

    background: Rectangle {
        implicitWidth: 160
        implicitHeight: 44
        color: "transparent"
        radius: 6
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? Theme.accent : Theme.cardStroke
    }

    popup: T.Popup {
        y: control.height
        width: control.width
        implicitHeight: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, 320)
        padding: 4

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.delegateModel
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0
        }

        background: Rectangle {
            color: Theme.cardBackground
            radius: 8
            border.width: 1
            border.color: Theme.cardStroke
        }
    }
}
