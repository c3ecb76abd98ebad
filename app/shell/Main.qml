import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ApplicationWindow {
    id: window
    width: 1100
    height: 720
    minimumWidth: 640
    minimumHeight: 480
    visible: true
    title: "Tollgard"

    header: Pane {
        visible: startupStatus.secureStorageProblem.length > 0
        padding: 10
        background: Rectangle { color: "#b3261e" }

        Label {
            width: parent.width
            text: startupStatus.secureStorageProblem
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
        }
    }
}
