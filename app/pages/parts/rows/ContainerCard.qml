import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

// One Docker container: name and status, the guest it runs in when it is
// not the page's own host, CPU and memory rings, and its memory, network and
// block I/O lines. It is a button: a tap, or Enter or Space while it has the
// keyboard focus, raises clicked (the page opens the container).
RowCard {
    id: card

    required property string name
    required property string statusText
    required property int statusTone
    required property double cpuPercent
    required property double ramPercent
    required property string ramText
    required property string networkText
    required property string blockIoText
    required property string guestLabel
    required property bool hasGuestLabel

    Accessible.name: name
    Accessible.description: statusText

    contentItem: ColumnLayout {
        spacing: Theme.spacingRow
        RowLayout {
            Layout.fillWidth: true
            EmphasisLabel {
                Layout.fillWidth: true
                text: name
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textPrimary
            }
            Label {
                text: statusText
                textFormat: Text.PlainText
                font.pixelSize: Theme.fontSizeCaption
                color: Theme.toneColor(statusTone, Theme.isDark)
            }
        }
        Label {
            visible: hasGuestLabel
            text: guestLabel
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontSizeTiny
            color: Theme.toneColor(Tone.Accent, Theme.isDark)
        }
        RowLayout {
            spacing: Theme.spacingLarge
            CircularGaugeView {
                implicitWidth: Theme.gaugeSizeSmall
                implicitHeight: Theme.gaugeSizeSmall
                percentage: cpuPercent
                gaugeColor: ThemePalette.accentLight
            }
            CircularGaugeView {
                implicitWidth: Theme.gaugeSizeSmall
                implicitHeight: Theme.gaugeSizeSmall
                percentage: ramPercent
                useSeverityRamp: true
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignVCenter
                spacing: Theme.spacingXXSmall
                Repeater {
                    model: [ramText, networkText, blockIoText]
                    delegate: Label {
                        required property string modelData
                        text: modelData
                        font.pixelSize: Theme.fontSizeCaption
                        color: Theme.textSecondary
                    }
                }
            }
        }
    }
}
