import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard

ApplicationWindow {
    id: window

    required property AppShell shell
    required property App application
    required property WindowLifecycle lifecycle
    required property StartupStatus startupStatus

    readonly property bool dark: application.darkAppearance
    // The theme's page background, accent and text pairs (light, dark).
    readonly property color pageBackground: dark ? "#0B121D" : "#E7EAF0"
    readonly property color accent: dark ? "#0A84FF" : "#007AFF"
    readonly property color secondaryText: dark ? "#8A94A6" : "#6B7280"
    readonly property color primaryText: dark ? "#FFFFFF" : "#101826"
    readonly property color cardSurface: dark ? "#1E2836" : "#FFFFFF"

    width: 1100
    height: 720
    minimumWidth: 640
    minimumHeight: 480
    visible: true
    title: shell.title
    color: pageBackground

    palette.window: pageBackground
    palette.windowText: primaryText
    palette.base: cardSurface
    palette.alternateBase: pageBackground
    palette.text: primaryText
    palette.button: cardSurface
    palette.buttonText: primaryText
    palette.highlight: accent
    palette.highlightedText: "#FFFFFF"
    palette.placeholderText: secondaryText
    palette.mid: secondaryText
    palette.dark: secondaryText
    palette.light: cardSurface
    palette.midlight: pageBackground
    palette.toolTipBase: cardSurface
    palette.toolTipText: primaryText

    Shortcut {
        sequences: [StandardKey.Back, "Esc"]
        onActivated: window.shell.navigator.goBack()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        // Under a modal page (the lock screen) nothing takes input or focus.
        enabled: window.shell.navigator.modalDepth === 0

        Pane {
            Layout.fillWidth: true
            visible: window.startupStatus.secureStorageProblem.length > 0
            padding: 10
            background: Rectangle { color: "#b3261e" }

            Label {
                width: parent.width
                text: window.startupStatus.secureStorageProblem
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "white"
            }
        }

        ToolBar {
            Layout.fillWidth: true
            background: Rectangle { color: window.cardSurface }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8

                ToolButton {
                    objectName: "backButton"
                    text: "\u2039 " + Strings.text("common.back")
                    visible: window.shell.navigator.canGoBack && window.shell.navigator.modalDepth === 0
                    onClicked: window.shell.navigator.goBack()
                }
                Label {
                    Layout.fillWidth: true
                    text: window.shell.navigator.shownPage ? window.shell.navigator.shownPage.title : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 17
                    font.bold: true
                }
            }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: window.shell.navigator.currentTab

            Repeater {
                model: window.shell.navigator.tabCount
                delegate: PageStack {
                    required property int index
                    navigator: window.shell.navigator
                    stackIndex: index
                }
            }
        }

        TabBar {
            id: tabs
            Layout.fillWidth: true
            currentIndex: window.shell.navigator.currentTab
            onCurrentIndexChanged: window.shell.navigator.currentTab = currentIndex

            Repeater {
                model: window.shell.tabTitles
                delegate: TabButton {
                    required property int index
                    required property string modelData
                    objectName: "tab" + index
                    text: window.shell.tabGlyphs[index] + "  " + modelData
                }
            }
        }
    }

    // Modal pages (the lock screen) cover everything, tabs included, and
    // keep every click and wheel turn from the pages below.
    Rectangle {
        anchors.fill: parent
        visible: window.shell.navigator.modalDepth > 0
        color: window.pageBackground

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel => wheel.accepted = true
        }

        PageStack {
            anchors.fill: parent
            navigator: window.shell.navigator
            stackIndex: window.shell.navigator.modalStack
        }
    }

    DialogLayer {
        service: window.shell.dialogs
    }

    // While the application is not active nothing of its content shows.
    Rectangle {
        objectName: "privacyCover"
        anchors.fill: parent
        visible: window.lifecycle.privacyCoverShown
        color: window.pageBackground
        z: 1000

        Label {
            anchors.centerIn: parent
            text: window.shell.title
            font.pixelSize: 28
            color: window.secondaryText
        }
    }
}
