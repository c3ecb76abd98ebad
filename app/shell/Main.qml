import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme

// The one window: the shell's tab stacks (each tab page carries the bottom
// tab bar), the modal layer above them, the in-window dialog and the privacy
// cover. Colours come from the theme and follow its light or dark appearance.
ApplicationWindow {
    id: window

    required property AppShell shell
    required property App application
    required property WindowLifecycle lifecycle
    required property StartupStatus startupStatus

    width: 1100 // intrinsic: the window's first size
    height: 720 // intrinsic: the window's first size
    minimumWidth: 640 // intrinsic: the smallest window the pages are laid out for
    minimumHeight: 480 // intrinsic: the smallest window the pages are laid out for
    visible: true
    title: shell.title

    // A focused control that hides hands the focus on to its neighbour.
    readonly property FocusKeeper focusKeeper: FocusKeeper { window: window }

    // Back by key belongs to the page: Escape and the back key reach the
    // focused control first (a console's terminal, a text field), and only
    // what it leaves reaches this scope, which asks the navigator; a page
    // whose content keeps every key is never left this way.
    function backKey(event) {
        if (window.shell.navigator.backKey())
            event.accepted = true
    }

    FocusScope {
        id: content
        anchors.fill: parent
        focus: true
        Keys.onEscapePressed: event => window.backKey(event)
        Keys.onBackPressed: event => window.backKey(event)
        Keys.onPressed: event => {
            if (event.matches(StandardKey.Back))
                window.backKey(event)
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            // Under a modal page (the lock screen) nothing takes input or focus.
            enabled: window.shell.navigator.modalDepth === 0

            Pane {
                Layout.fillWidth: true
                visible: window.startupStatus.secureStorageProblem.length > 0
                padding: 10 // intrinsic: the storage warning's own inset
                background: Rectangle { color: Theme.danger }

                Label {
                    width: parent.width
                    text: window.startupStatus.secureStorageProblem
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "white"
                }
            }

            // The navigation bar of pages above a tab's root: back and title.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 48 // intrinsic: the navigation bar's height
                visible: window.shell.navigator.canGoBack && window.shell.navigator.modalDepth === 0
                color: Theme.cardBackground

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: Theme.spacingSmall
                    anchors.rightMargin: Theme.spacingLarge
                    spacing: Theme.spacingSmall

                    ToolButton {
                        objectName: "backButton"
                        text: Icons.back
                        font.family: Theme.iconFont
                        font.pixelSize: Theme.iconSizeLarge
                        Accessible.name: Strings.text("common.back")
                        focusPolicy: Qt.TabFocus
                        onClicked: window.shell.navigator.goBack()
                        // Escape on Back goes back also where the page keeps
                        // the keys (a console, whose commands may all be off
                        // while it connects).
                        Keys.onEscapePressed: window.shell.navigator.goBack()
                    }
                    Label {
                        Layout.fillWidth: true
                        text: window.shell.navigator.shownPage ? window.shell.navigator.shownPage.title : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Theme.fontSizeHeadline
                        font.bold: true
                        color: Theme.textPrimary
                    }
                }
            }

            StackLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: window.shell.navigator.currentTab

                // A tab's pages are made when the tab is first shown, and
                // kept from then on: the first frame waits only for the
                // tab it shows. A stack made late shows every page the
                // navigator already holds for it.
                Repeater {
                    model: window.shell.navigator.tabCount
                    delegate: Loader {
                        id: tab
                        required property int index
                        readonly property bool current: index === window.shell.navigator.currentTab
                        active: false
                        onCurrentChanged: if (current) active = true
                        Component.onCompleted: if (current) active = true
                        sourceComponent: PageStack {
                            navigator: window.shell.navigator
                            stackIndex: tab.index
                        }
                    }
                }
            }
        }

        // Modal pages (the lock screen) cover everything, tabs included, and
        // keep every click and wheel turn from the pages below.
        Rectangle {
            anchors.fill: parent
            visible: window.shell.navigator.modalDepth > 0
            color: Theme.pageBackground

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                hoverEnabled: true
                onWheel: wheel => wheel.accepted = true
            }

            PageStack {
                anchors.fill: parent
                focus: window.shell.navigator.modalDepth > 0
                navigator: window.shell.navigator
                stackIndex: window.shell.navigator.modalStack
            }
        }
    }

    // The in-window dialog is made when the service first has something to
    // show (the first frame does not wait for it) and kept from then on.
    Loader {
        anchors.fill: parent
        active: false
        readonly property bool asked: window.shell.dialogs.open
        onAskedChanged: if (asked) active = true
        Component.onCompleted: if (asked) active = true
        sourceComponent: Item {
            DialogLayer {
                service: window.shell.dialogs
            }
        }
    }

    // Nothing of a dialog shows or takes an answer under the privacy cover or
    // the lock page: a question pending meanwhile waits until they go.
    Binding {
        target: window.shell.dialogs
        property: "held"
        value: window.lifecycle.privacyCoverShown || window.shell.navigator.modalDepth > 0
    }

    // While the application is not active nothing of its content shows.
    Rectangle {
        objectName: "privacyCover"
        anchors.fill: parent
        visible: window.lifecycle.privacyCoverShown
        color: Theme.pageBackground
        z: 1000

        Label {
            anchors.centerIn: parent
            text: window.shell.title
            font.pixelSize: 28 // intrinsic: the privacy cover's name, the one text this large
            color: Theme.textSecondary
        }
    }
}
