import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

// One endpoint's card: severity stripe, header (badge, name, latency, dot),
// then the failure line, the gauges or the minimal summary, and up to two
// detail lines. The loading ring covers the content until the first result.
Rectangle {
    id: card

    required property EndpointRowViewModel row
    required property int index
    // The card is the grid's current one while the grid holds the keyboard
    // focus: it shows the focus mark, and Enter or Space opens it.
    property bool keyboardCurrent: false
    signal tapped()

    implicitHeight: Theme.cardHeight
    radius: 16
    color: Theme.cardBackground
    border.width: 1
    border.color: Theme.cardStroke
    Accessible.role: Accessible.Button
    Accessible.name: card.row.displayName
    Accessible.description: card.row.isFallbackVisible ? card.row.fallbackText : card.row.latencyText
    Accessible.onPressAction: card.tapped()

    TapHandler {
        onTapped: card.tapped()
    }

    // Drawn on the card's own edge: the grid clips what lies outside a cell.
    FocusRing {
        anchors.margins: 0
        shown: card.keyboardCurrent
        shapeRadius: card.radius
    }

    Rectangle {
        objectName: "severityStripe"
        x: 0
        y: 14
        width: 4
        height: parent.height - 28
        radius: 2
        color: Theme.toneMarkColor(card.row.severityTone, Theme.isDark)
        visible: card.row.showSeverityStripe
    }

    Item {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 16
        anchors.topMargin: 14
        anchors.bottomMargin: 14

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                Rectangle {
                    width: 26
                    height: 26
                    radius: 8
                    gradient: Gradient {
                        orientation: Gradient.Vertical
                        GradientStop { position: 0; color: Theme.badgeStartColor(card.row.badgeKind) }
                        GradientStop { position: 1; color: Theme.badgeEndColor(card.row.badgeKind) }
                    }
                    Label {
                        anchors.centerIn: parent
                        font.family: Theme.iconFont
                        font.pixelSize: card.row.showOsIcon ? 15 : 14
                        color: "white"
                        text: card.row.showOsIcon ? card.row.osIcon : card.row.badgeGlyph
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: card.row.displayName
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: 17
                    elide: Text.ElideRight
                    color: Theme.textPrimary
                }
                Label {
                    objectName: "latency"
                    text: card.row.latencyText
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.bold: true
                    color: Theme.toneColor(card.row.severityTone, Theme.isDark)
                    visible: card.row.isCardVisible
                }
                Rectangle {
                    width: 7
                    height: 7
                    radius: 3.5
                    color: Theme.toneMarkColor(card.row.dotTone, Theme.isDark)
                }
                Label {
                    font.family: Theme.iconFont
                    font.pixelSize: 16
                    opacity: 0.55
                    color: Theme.textSecondary
                    text: Icons.chevronRight
                }
            }

            // Failure line, gauge row or minimal summary: one shows at a time.
            Item {
                Layout.fillWidth: true
                implicitHeight: card.row.showGaugeRow ? gauges.implicitHeight
                              : card.row.showMinimalSummary ? minimal.implicitHeight
                              : failure.implicitHeight
                Label {
                    id: failure
                    objectName: "failureLine"
                    width: parent.width
                    text: card.row.fallbackText
                    textFormat: Text.PlainText
                    color: Theme.toneColor(card.row.fallbackTone, Theme.isDark)
                    font.pixelSize: 13
                    // A failure reads whole where the card has room for it.
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    visible: card.row.isFallbackVisible
                }
                // What the card does not show is not made: most cards
                // show one of these faces, and a dashboard's first frame
                // makes every card on screen at once.
                Loader {
                    id: gauges
                    active: card.row.showGaugeRow
                    visible: active
                    sourceComponent: RowLayout {
                        spacing: 22
                        GaugeColumn {
                            caption: Strings.text("dashboard.cpu")
                            percentage: card.row.cpuPercent
                            gaugeColor: ThemePalette.accentLight
                        }
                        GaugeColumn {
                            caption: Strings.text("dashboard.memory")
                            percentage: card.row.ramPercent
                            severityRamp: true
                        }
                        GaugeColumn {
                            visible: card.row.hasLoadGauge
                            caption: Strings.text("dashboard.load")
                            percentage: card.row.loadPercent
                            severityRamp: true
                        }
                    }
                }
                Loader {
                    id: minimal
                    width: parent.width
                    active: card.row.showMinimalSummary
                    visible: active
                    sourceComponent: ColumnLayout {
                        spacing: 4
                        Label {
                            Layout.alignment: Qt.AlignHCenter
                            font.family: Theme.iconFont
                            font.pixelSize: 30
                            color: Theme.textSecondary
                            text: Icons.computer
                        }
                        Label {
                            Layout.alignment: Qt.AlignHCenter
                            text: card.row.minimalTitle
                            textFormat: Text.PlainText
                            font.pixelSize: 15
                            font.bold: true
                            color: Theme.textPrimary
                        }
                        Label {
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            text: card.row.minimalSubtitle
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: Theme.textSecondary
                        }
                    }
                }
            }

            // Throughput or storage.
            Loader {
                Layout.fillWidth: true
                active: card.row.hasThroughput || card.row.hasStorage
                visible: active
                sourceComponent: RowLayout {
                    spacing: 14
                    DetailPair {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        visible: card.row.hasThroughput
                        glyph: Icons.network
                        text: card.row.networkRateText
                    }
                    DetailPair {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        visible: card.row.hasThroughput
                        glyph: Icons.storage
                        text: card.row.diskRateText
                    }
                    DetailPair {
                        Layout.fillWidth: true
                        visible: card.row.hasStorage
                        glyph: Icons.storage
                        text: card.row.storageText
                    }
                }
            }

            // Containers or swap.
            Loader {
                Layout.fillWidth: true
                active: card.row.showContainers
                visible: active
                sourceComponent: DetailPair {
                    glyph: Icons.server
                    text: card.row.containersText
                    wraps: true
                }
            }
            Loader {
                Layout.fillWidth: true
                active: card.row.hasSwap
                visible: active
                sourceComponent: DetailPair {
                    glyph: Icons.memory
                    text: card.row.swapText
                }
            }
        }

        CircularGaugeView {
            objectName: "loadingGauge"
            anchors.centerIn: parent
            width: 64
            height: 64
            percentage: card.row.loadingPercent
            gaugeColor: ThemePalette.accentLight
            visible: card.row.isLoading
        }
    }

    component GaugeColumn: ColumnLayout {
        property alias caption: captionLabel.text
        property alias percentage: gauge.percentage
        property alias gaugeColor: gauge.gaugeColor
        property alias severityRamp: gauge.useSeverityRamp
        spacing: 3
        Label {
            id: captionLabel
            Layout.alignment: Qt.AlignHCenter
            font.pixelSize: 12
            color: Theme.textSecondary
        }
        CircularGaugeView {
            id: gauge
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 64
            implicitHeight: 64
        }
    }

    component DetailPair: RowLayout {
        property alias glyph: glyphLabel.text
        property alias text: textLabel.text
        property bool wraps: false
        spacing: 6
        Label {
            id: glyphLabel
            Layout.alignment: Qt.AlignVCenter
            font.family: Theme.iconFont
            font.pixelSize: 14
            color: Theme.textSecondary
        }
        Label {
            id: textLabel
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.bold: true
            color: Theme.textSecondary
            elide: parent.wraps ? Text.ElideNone : Text.ElideRight
            wrapMode: parent.wraps ? Text.WordWrap : Text.NoWrap
        }
    }
}
