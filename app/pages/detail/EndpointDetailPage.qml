import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

// One endpoint's dashboard: the header (address, location, auto refresh,
// status line, edit), the host actions card, and below them the sections of
// the endpoint's kind, which its body's own component draws. The loading
// gauge covers the sections until the first poll has ended.
Page {
    id: page

    required property EndpointDetailViewModel viewModel
    readonly property HostActionsViewModel actions: viewModel.actions

    title: viewModel.title

    // The kind's sections, once loaded; those in panels name them for the tab
    // bar (Linux and Windows hosts have none).
    readonly property var sections: bodyLoader.item
    readonly property bool tabbed: !!sections && sections.tabCaptions !== undefined

    // The page's frame. In a short window, where the header would leave the
    // sections too little room, the header scrolls away with them: the
    // sections keep the frame's whole height below it, and the frame scrolls
    // the header out of sight as soon as the focus moves into the sections
    // (and back into sight when it returns to the header), or the wheel
    // turns over them (and back once the list under the pointer is at its
    // top). In a wide window the page keeps a readable width, centred.
    Flickable {
        id: frame
        objectName: "detailFrame"

        readonly property bool headerScrolls: header.implicitHeight + Theme.spacingLarge > 0.4 * height

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: sectionTabs.visible ? sectionTabs.top : parent.bottom
        contentWidth: width
        contentHeight: headerScrolls ? header.implicitHeight + Theme.spacingLarge + height : height
        interactive: headerScrolls
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { visible: frame.headerScrolls }

        onHeaderScrollsChanged: if (!headerScrolls) contentY = 0

        // How far one notch of the wheel moves the frame.
        readonly property real wheelStep: 60

        function scrollBy(delta) {
            frame.contentY = Math.max(0, Math.min(frame.contentHeight - frame.height, frame.contentY + delta))
        }

        // Whether the list that scrolls under (x, y) of `from` is at its top;
        // true where nothing scrolls there.
        function atTopUnder(from, x, y) {
            const path = []
            let item = from
            let point = Qt.point(x, y)
            while (item) {
                const child = item.childAt(point.x, point.y)
                if (!child)
                    break
                point = item.mapToItem(child, point.x, point.y)
                item = child
                path.push(item)
            }
            for (let i = path.length - 1; i >= 0; --i) {
                const candidate = path[i]
                if (candidate.atYBeginning !== undefined && candidate.interactive
                        && candidate.contentHeight > candidate.height)
                    return candidate.atYBeginning
            }
            return true
        }

        function follow(item) {
            if (!frame.headerScrolls || !item)
                return
            let at = item
            while (at && at !== header && at !== body)
                at = at.parent
            if (at === body) {
                frame.contentY = frame.contentHeight - frame.height
            } else if (at === header) {
                const area = item.mapToItem(frame.contentItem, 0, 0, item.width, item.height)
                if (area.y < frame.contentY)
                    frame.contentY = Math.max(0, area.y - Theme.spacingLarge)
                else if (area.y + area.height > frame.contentY + frame.height)
                    frame.contentY = Math.min(frame.contentHeight - frame.height,
                                              area.y + area.height + Theme.spacingLarge - frame.height)
            }
        }

        Connections {
            target: frame.Window.window
            function onActiveFocusItemChanged() {
                frame.follow(frame.Window.activeFocusItem)
            }
        }

        ColumnLayout {
            width: Math.min(frame.width, Theme.pageMaxWidth)
            x: (frame.width - width) / 2
            height: frame.contentHeight
            spacing: 0

            ColumnLayout {
                id: header
                objectName: "header"
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacingLarge
                Layout.rightMargin: Theme.spacingLarge
                Layout.topMargin: Theme.spacingLarge
                spacing: Theme.spacingMedium

                RowLayout {
                    Layout.fillWidth: true
                    spacing: Theme.spacingSmall

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingXXSmall
                        Label {
                            objectName: "endpointUrlLabel"
                            Layout.fillWidth: true
                            text: page.viewModel.endpointUrl
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: Theme.fontSizeFootnote
                            color: Theme.textSecondary
                        }
                        Label {
                            objectName: "locationLabel"
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: page.viewModel.locationText
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: Theme.fontSizeCaption
                            color: Theme.textSecondary
                            Accessible.name: Strings.text("detail.location") + " " + text
                        }
                    }
                    Button {
                        objectName: "editButton"
                        text: Strings.text("detail.edit")
                        flat: true
                        onClicked: page.viewModel.edit()
                    }
                }

                RowLayout {
                    objectName: "refreshRow"
                    spacing: Theme.spacingSmall
                    Label {
                        text: Strings.text("detail.autoRefresh")
                    }
                    Switch {
                        objectName: "autoRefreshSwitch"
                        focus: true
                        checked: page.viewModel.autoRefresh
                        Accessible.name: Strings.text("detail.autoRefresh")
                        onToggled: page.viewModel.setAutoRefresh(checked)
                    }
                    RefreshIntervalStepper {
                        objectName: "refreshIntervalStepper"
                        enabled: page.viewModel.autoRefresh
                        value: page.viewModel.refreshSeconds
                        Accessible.name: Strings.text("detail.refreshInterval")
                        onValueModified: page.viewModel.setRefreshSeconds(value)
                    }
                }

                StatusLine {
                    objectName: "statusLabel"
                    text: page.viewModel.statusText
                    tone: page.viewModel.statusTone
                }

                HostActionsCard {
                    objectName: "actionsCard"
                    Layout.fillWidth: true
                    actions: page.actions
                }
            }

            Item {
                id: body
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: Theme.spacingSmall

                Loader {
                    id: bodyLoader
                    objectName: "bodyLoader"
                    anchors.fill: parent
                    active: page.viewModel.body !== null
                    visible: !page.viewModel.loading
                    Component.onCompleted: {
                        if (page.viewModel.body)
                            setSource(page.viewModel.body.bodyUrl, { "body": page.viewModel.body })
                    }
                }

                ColumnLayout {
                    objectName: "loadingPanel"
                    anchors.centerIn: parent
                    visible: page.viewModel.loading
                    spacing: Theme.spacingMedium
                    CircularGaugeView {
                        objectName: "loadingGauge"
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: 84 // intrinsic: the loading ring, the one this large
                        implicitHeight: implicitWidth
                        percentage: page.viewModel.loadingPercent
                        gaugeColor: ThemePalette.accentLight
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: Strings.text("detail.loading")
                        font.pixelSize: Theme.fontSizeFootnote
                        color: Theme.textSecondary
                    }
                }

                // The wheel over the sections moves the frame first while
                // the header is in sight (nothing beneath scrolls then), and
                // the sections' lists once it is out; turned back up over a
                // list at its top, it brings the header back.
                Item {
                    anchors.fill: parent
                    z: 1

                    WheelHandler {
                        objectName: "bodyWheel"
                        target: null
                        enabled: frame.headerScrolls
                        blocking: !frame.atYEnd
                        onWheel: (event) => {
                            const notches = event.angleDelta.y / 120
                            if (notches < 0 && !frame.atYEnd)
                                frame.scrollBy(-notches * frame.wheelStep)
                            else if (notches > 0 && !frame.atYBeginning
                                     && (!frame.atYEnd || frame.atTopUnder(bodyLoader, event.x, event.y)))
                                frame.scrollBy(-notches * frame.wheelStep)
                        }
                    }
                }
            }
        }
    }

    // The panels' tab bar sits at the window's foot, below the frame: in a
    // short window, where the header scrolls away above the sections, it is
    // in sight from the start. It shows with the sections, once the first
    // poll has ended.
    DetailTabBar {
        id: sectionTabs
        objectName: page.tabbed ? page.sections.tabBarName : "sectionTabBar"
        anchors.bottom: parent.bottom
        width: Math.min(parent.width, Theme.pageMaxWidth)
        x: (parent.width - width) / 2
        visible: page.tabbed && !page.viewModel.loading
        captions: page.tabbed ? page.sections.tabCaptions : []
        buttonNames: page.tabbed ? page.sections.tabButtonNames : []
    }

    Binding {
        target: page.sections
        property: "currentIndex"
        value: sectionTabs.currentIndex
        when: page.tabbed
    }
}
