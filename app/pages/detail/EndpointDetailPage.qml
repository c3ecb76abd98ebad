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

    // The page's frame. In a short window, where the header would leave the
    // sections too little room, the header scrolls away with them: the
    // sections keep the frame's whole height below it, and the frame scrolls
    // the header out of sight as soon as the focus moves into the sections
    // (and back into sight when it returns to the header). In a wide window
    // the page keeps a readable width, centred.
    Flickable {
        id: frame
        objectName: "detailFrame"

        readonly property bool headerScrolls: header.implicitHeight + Theme.spacingLarge > 0.4 * height

        anchors.fill: parent
        contentWidth: width
        contentHeight: headerScrolls ? header.implicitHeight + Theme.spacingLarge + height : height
        interactive: headerScrolls
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { visible: frame.headerScrolls }

        onHeaderScrollsChanged: if (!headerScrolls) contentY = 0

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
                        implicitWidth: 84
                        implicitHeight: 84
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
            }
        }
    }
}
