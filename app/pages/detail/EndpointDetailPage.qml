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

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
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
