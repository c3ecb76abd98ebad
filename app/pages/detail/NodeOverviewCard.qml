import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

// The overview card of a Proxmox VE node or a Backup Server: four figures
// (caption above value), the CPU, memory and swap rings, and the memory
// line under them.
Card {
    id: card

    // Four [caption, value, object name] triples, row by row.
    required property var figures
    required property double cpuPercent
    required property double memoryPercent
    required property double swapPercent
    required property string memoryText
    property string memoryLabelName: ""

    component GaugeTile: ColumnLayout {
        property alias caption: captionLabel.text
        property alias gauge: ring
        Layout.alignment: Qt.AlignHCenter
        spacing: Theme.spacingXSmall
        Label {
            id: captionLabel
            Layout.alignment: Qt.AlignHCenter
            font.pixelSize: Theme.fontSizeTiny
            color: Theme.textSecondary
        }
        CircularGaugeView {
            id: ring
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: Theme.gaugeSizeMedium
            implicitHeight: Theme.gaugeSizeMedium
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: Theme.overviewSpacing

        EmphasisLabel {
            text: Strings.text("detail.overview.title")
            font.pixelSize: Theme.fontSizeHeadline
            color: Theme.textPrimary
        }

        GridLayout {
            Layout.fillWidth: true
            columns: 2
            rowSpacing: Theme.spacingRow
            columnSpacing: Theme.spacingSmall
            // By count, not by the list: a new list of figures (every poll
            // makes one) updates the tiles in place. Tiles made anew while
            // the grid lays them out crashed Qt's layout engine.
            Repeater {
                model: card.figures.length
                delegate: ColumnLayout {
                    id: tile
                    required property int index
                    readonly property var figure: card.figures[index] || ["", "", ""]
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1 // intrinsic: equal weights, so the two columns share the width
                    spacing: Theme.spacingXXSmall
                    Label {
                        text: tile.figure[0]
                        font.pixelSize: Theme.fontSizeTiny
                        color: Theme.textSecondary
                    }
                    Label {
                        objectName: tile.figure[2]
                        Layout.fillWidth: true
                        text: tile.figure[1]
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Theme.fontSizeBody
                        color: Theme.textPrimary
                    }
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: Theme.gaugeSpacing
            GaugeTile {
                caption: Strings.text("detail.stats.cpu")
                gauge.objectName: "overviewCpuGauge"
                gauge.percentage: card.cpuPercent
                gauge.gaugeColor: ThemePalette.accentLight
            }
            GaugeTile {
                caption: Strings.text("detail.stats.memory")
                gauge.objectName: "overviewMemoryGauge"
                gauge.percentage: card.memoryPercent
                gauge.useSeverityRamp: true
            }
            GaugeTile {
                caption: Strings.text("detail.overview.swap")
                gauge.objectName: "overviewSwapGauge"
                gauge.percentage: card.swapPercent
                gauge.useSeverityRamp: true
            }
        }

        Label {
            objectName: card.memoryLabelName
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: card.memoryText
            font.pixelSize: Theme.fontSizeCaption
            color: Theme.textSecondary
        }
    }
}
