import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

// Answers the dialog service's alerts and questions inside the window.
Dialog {
    id: dialog

    required property DialogService service

    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 420, 420)
    padding: 16
    modal: true
    closePolicy: Popup.NoAutoClose

    Overlay.modal: Rectangle { color: "#80000000" }

    background: Rectangle {
        radius: 12
        color: Theme.cardBackground
        border.width: 1
        border.color: Theme.cardStroke
    }

    header: Label {
        text: dialog.service.title
        textFormat: Text.PlainText
        font.bold: true
        font.pixelSize: 17
        color: Theme.textPrimary
        wrapMode: Text.Wrap
        padding: 16
        bottomPadding: 0
    }

    Label {
        width: dialog.availableWidth
        text: dialog.service.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.textPrimary
    }

    footer: DialogButtonBox {
        background: null
        Button {
            text: dialog.service.cancelText
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            onClicked: dialog.service.answer(false)
        }
        Button {
            visible: dialog.service.isQuestion
            destructive: dialog.service.destructive
            text: dialog.service.acceptText
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            onClicked: dialog.service.answer(true)
        }
    }

    Connections {
        target: dialog.service
        function onChanged() {
            if (dialog.service.open)
                dialog.open()
            else
                dialog.close()
        }
    }
}
