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
    // The severity stripe at the card's left edge.
    readonly property int stripeWidth: 4
    signal tapped()

    implicitHeight: Theme.cardHeight
    radius: Theme.radiusXLarge
    color: Theme.cardBackground
    border.width: Theme.strokeWidth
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
        y: Theme.compactPadding
        width: card.stripeWidth
        height: parent.height - 2 * Theme.compactPadding
        radius: width / 2
        color: Theme.toneMarkColor(card.row.severityTone, Theme.isDark)
        visible: card.row.showSeverityStripe
    }

    Item {
        id: content
        anchors.fill: parent
        anchors.leftMargin: card.stripeWidth + Theme.compactPadding
        anchors.rightMargin: Theme.spacingLarge
        anchors.topMargin: Theme.compactPadding
        anchors.bottomMargin: Theme.compactPadding

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            spacing: Theme.spacingSmall

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacingSmall

                Rectangle {
                    width: 26 // intrinsic: the badge's own size
                    height: width
                    radius: Theme.radiusMedium
                    gradient: Gradient {
                        orientation: Gradient.Vertical
                        GradientStop { position: 0; color: Theme.badgeStartColor(card.row.badgeKind) }
                        GradientStop { position: 1; color: Theme.badgeEndColor(card.row.badgeKind) }
                    }
                    Label {
                        anchors.centerIn: parent
                        font.family: Theme.iconFont
                        font.pixelSize: card.row.showOsIcon ? 15 : 14 // intrinsic: the badge's own glyphs
                        color: "white"
                        text: card.row.showOsIcon ? card.row.osIcon : card.row.badgeGlyph
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: card.row.displayName
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: Theme.fontSizeHeadline
                    elide: Text.ElideRight
                    color: Theme.textPrimary
                }
                Label {
                    objectName: "latency"
                    text: card.row.latencyText
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.fontSizeFootnote
                    font.bold: true
                    color: Theme.toneColor(card.row.severityTone, Theme.isDark)
                    visible: card.row.isCardVisible
                }
                Rectangle {
                    width: 7 // intrinsic: the status dot's own size
                    height: width
                    radius: width / 2
                    color: Theme.toneMarkColor(card.row.dotTone, Theme.isDark)
                }
                Label {
                    font.family: Theme.iconFont
                    font.pixelSize: Theme.iconSizeSmall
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
                    font.pixelSize: Theme.fontSizeFootnote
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
                        spacing: 22 // intrinsic: the card's gauges, as far apart as three fit the narrowest card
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
                        spacing: Theme.spacingXSmall
                        Label {
                            Layout.alignment: Qt.AlignHCenter
                            font.family: Theme.iconFont
                            font.pixelSize: Theme.iconSizeXLarge
                            color: Theme.textSecondary
                            text: Icons.computer
                        }
                        Label {
                            Layout.alignment: Qt.AlignHCenter
                            text: card.row.minimalTitle
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.fontSizeCallout
                            font.bold: true
                            color: Theme.textPrimary
                        }
                        Label {
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            text: card.row.minimalSubtitle
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.fontSizeCaption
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
                    spacing: 14 // intrinsic: the card's detail pairs
                    DetailPair {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1 // intrinsic: equal weights, so the two rates share the width
                        visible: card.row.hasThroughput
                        glyph: Icons.network
                        text: card.row.networkRateText
                    }
                    DetailPair {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1 // intrinsic: equal weights, so the two rates share the width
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
            width: Theme.gaugeSizeLarge
            height: Theme.gaugeSizeLarge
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
        spacing: 3 // intrinsic: a gauge's caption sits this close above it
        Label {
            id: captionLabel
            Layout.alignment: Qt.AlignHCenter
            font.pixelSize: Theme.fontSizeCaption
            color: Theme.textSecondary
        }
        CircularGaugeView {
            id: gauge
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: Theme.gaugeSizeLarge
            implicitHeight: Theme.gaugeSizeLarge
        }
    }

    component DetailPair: RowLayout {
        property alias glyph: glyphLabel.text
        property alias text: textLabel.text
        property bool wraps: false
        spacing: Theme.spacingCompact
        Label {
            id: glyphLabel
            Layout.alignment: Qt.AlignVCenter
            font.family: Theme.iconFont
            font.pixelSize: 14 // intrinsic: the glyph of a detail pair, as tall as its text
            color: Theme.textSecondary
        }
        Label {
            id: textLabel
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontSizeFootnote
            font.bold: true
            color: Theme.textSecondary
            elide: parent.wraps ? Text.ElideNone : Text.ElideRight
            wrapMode: parent.wraps ? Text.WordWrap : Text.NoWrap
        }
    }
}
