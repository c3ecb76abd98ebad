import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

// The start, stop and restart buttons of one object (a container, a site, a
// pool) in a card, and the line under it that tells how the last action went.
Column {
    id: section

    required property ObjectActionGroup group
    property string title
    // Object names of the three buttons, so each page names its own.
    property string startName: "startButton"
    property string stopName: "stopButton"
    property string restartName: "restartButton"
    property string statusName: "actionStatus"

    signal startRequested()
    signal stopRequested()
    signal restartRequested()

    spacing: Theme.spacingSmall
    Layout.fillWidth: true

    component Separator: Rectangle {
        Layout.fillWidth: true
        implicitHeight: Theme.strokeWidth
        color: Theme.cardStroke
    }

    SectionHeader {
        width: section.width
        text: section.title
    }
    Card {
        width: section.width
        padding: Theme.spacingXSmall
        ColumnLayout {
            width: parent.width
            spacing: 0
            ObjectActionButton {
                objectName: section.startName
                text: Strings.text("object.start")
                tone: Tone.Success
                enabled: section.group.startEnabled
                busy: section.group.running
                onClicked: section.startRequested()
            }
            Separator {}
            ObjectActionButton {
                objectName: section.stopName
                text: Strings.text("object.stop")
                tone: Tone.Danger
                enabled: section.group.stopEnabled
                busy: section.group.running
                onClicked: section.stopRequested()
            }
            Separator {}
            ObjectActionButton {
                objectName: section.restartName
                text: Strings.text("object.restart")
                tone: Tone.Danger
                enabled: section.group.stopEnabled
                busy: section.group.running
                onClicked: section.restartRequested()
            }
        }
    }
    StatusLine {
        width: section.width
        objectName: section.statusName
        text: section.group.statusText
        tone: section.group.statusTone
        busy: section.group.running
    }
}
