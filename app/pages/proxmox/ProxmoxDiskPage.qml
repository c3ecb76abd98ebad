import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

// One physical disk of a Proxmox node: its details, its partitions and, on
// request, its SMART attributes or raw report.
Page {
    id: page

    required property ProxmoxDiskViewModel viewModel
    readonly property ProxmoxDiskViewModel vm: viewModel

    title: vm.title

    component Separator: Rectangle {
        Layout.fillWidth: true
        implicitHeight: Theme.strokeWidth
        color: Theme.cardStroke
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth

        // Tab walks down content taller than the window: the view follows.
        readonly property FocusReveal focusReveal: FocusReveal {
            scrollView: scroll
            content: scrollContent
        }

        ColumnLayout {
            id: scrollContent
            width: Math.min(scroll.availableWidth, Theme.formMaxWidth) - 2 * Theme.spacingLarge
            x: (scroll.availableWidth - width) / 2
            spacing: Theme.spacingLarge

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingLarge
                Label {
                    objectName: "messageLabel"
                    Layout.fillWidth: true
                    visible: page.vm.messageText.length > 0
                    text: page.vm.messageText
                    color: Theme.toneColor(page.vm.messageTone, Theme.isDark)
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                }
                Item { Layout.fillWidth: !page.vm.messageText.length }
                ToolButton {
                    objectName: "refreshButton"
                    text: Icons.refresh
                    Accessible.name: Strings.text("object.refresh")
                    onClicked: page.vm.refresh()
                }
            }

            ColumnLayout {
                objectName: "detailsSection"
                visible: page.vm.diskShown
                Layout.fillWidth: true
                spacing: Theme.spacingSmall
                SectionHeader { text: Strings.text("proxmoxDisk.details") }
                Card {
                    Layout.fillWidth: true
                    ColumnLayout {
                        width: parent.width
                        spacing: Theme.spacingMedium
                        ObjectInfoRow {
                            caption: Strings.text("proxmoxDisk.health")
                            value: page.vm.healthText
                            valueColor: Theme.toneColor(page.vm.healthTone, Theme.isDark)
                            emphasis: true
                            valueName: "healthLabel"
                        }
                        Separator {}
                        ObjectInfoRow {
                            caption: Strings.text("proxmoxDisk.size")
                            value: page.vm.sizeText
                            valueName: "sizeLabel"
                        }
                        ObjectInfoRow {
                            caption: Strings.text("proxmoxDisk.model")
                            value: page.vm.modelText
                            valueName: "modelLabel"
                        }
                        ObjectInfoRow {
                            caption: Strings.text("proxmoxDisk.vendor")
                            value: page.vm.vendorText
                            wraps: true
                            valueName: "vendorLabel"
                        }
                        ObjectInfoRow {
                            caption: Strings.text("proxmoxDisk.serial")
                            value: page.vm.serialText
                            valueName: "serialLabel"
                        }
                        ObjectInfoRow {
                            caption: Strings.text("proxmoxDisk.type")
                            value: page.vm.typeText
                            wraps: true
                            valueName: "typeLabel"
                        }
                        ObjectInfoRow {
                            objectName: "rpmRow"
                            visible: page.vm.rpmShown
                            caption: Strings.text("proxmoxDisk.rpm")
                            value: page.vm.rpmText
                            valueName: "rpmLabel"
                        }
                        ObjectInfoRow {
                            objectName: "wearoutRow"
                            visible: page.vm.wearoutShown
                            caption: Strings.text("proxmoxDisk.wearout")
                            value: page.vm.wearoutText
                            valueColor: Theme.toneColor(page.vm.wearoutTone, Theme.isDark)
                            emphasis: true
                            valueName: "wearoutLabel"
                        }
                        ObjectInfoRow {
                            caption: Strings.text("proxmoxDisk.gpt")
                            value: page.vm.gptText
                            wraps: true
                            valueName: "gptLabel"
                        }
                        ObjectInfoRow {
                            caption: Strings.text("proxmoxDisk.usedBy")
                            value: page.vm.usedByText
                            wraps: true
                            valueName: "usedByLabel"
                        }
                    }
                }
            }

            ColumnLayout {
                objectName: "partitionsSection"
                visible: page.vm.diskShown
                Layout.fillWidth: true
                spacing: Theme.spacingSmall
                SectionHeader { text: Strings.text("proxmoxDisk.partitions") }
                Repeater {
                    objectName: "partitionsList"
                    model: page.vm.partitions
                    delegate: Card {
                        required property string name
                        required property string sizeText
                        required property string detailText
                        Layout.fillWidth: true
                        padding: Theme.compactPadding
                        ColumnLayout {
                            width: parent.width
                            spacing: Theme.spacingXSmall
                            RowLayout {
                                Layout.fillWidth: true
                                EmphasisLabel {
                                    Layout.fillWidth: true
                                    text: name
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: Theme.textPrimary
                                }
                                Label {
                                    text: sizeText
                                    textFormat: Text.PlainText
                                    font.pixelSize: Theme.fontSizeCaption
                                    color: Theme.textSecondary
                                }
                            }
                            Label {
                                Layout.fillWidth: true
                                text: detailText
                                textFormat: Text.PlainText
                                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                                font.pixelSize: Theme.fontSizeCaption
                                color: Theme.textSecondary
                            }
                        }
                    }
                }
                Label {
                    objectName: "noPartitionsLabel"
                    visible: page.vm.partitions.count === 0
                    text: Strings.text("proxmoxDisk.noPartitions")
                    font.pixelSize: Theme.fontSizeFootnote
                    color: Theme.textSecondary
                }
            }

            ColumnLayout {
                objectName: "smartSection"
                visible: page.vm.diskShown
                Layout.fillWidth: true
                Layout.bottomMargin: Theme.spacingLarge
                spacing: Theme.spacingSmall
                RowLayout {
                    Layout.fillWidth: true
                    SectionHeader {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        text: Strings.text("proxmoxDisk.smart")
                    }
                    Button {
                        objectName: "smartRefreshButton"
                        text: Strings.text("proxmoxDisk.smartRefresh")
                        busy: page.vm.smartBusy
                        font.pixelSize: Theme.fontSizeCaption
                        onClicked: page.vm.refreshSmart()
                    }
                }
                Hint { Layout.fillWidth: true; text: Strings.text("proxmoxDisk.smartHint") }
                StatusLine {
                    objectName: "smartStatusLabel"
                    text: page.vm.smartStatusText
                    tone: page.vm.smartStatusTone
                    busy: page.vm.smartBusy
                }
                ColumnLayout {
                    objectName: "smartAttributesList"
                    Layout.fillWidth: true
                    spacing: 0
                    Repeater {
                        model: page.vm.smartAttributes
                        delegate: RowLayout {
                            required property string name
                            required property string valueText
                            required property bool failed
                            Layout.fillWidth: true
                            Layout.topMargin: Theme.spacingXSmall
                            Layout.bottomMargin: Theme.spacingXSmall
                            Label {
                                Layout.fillWidth: true
                                text: name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: Theme.fontSizeCaption
                                color: failed ? Theme.toneColor(Tone.Danger, Theme.isDark) : Theme.textSecondary
                            }
                            Label {
                                text: valueText
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignRight
                                font.pixelSize: Theme.fontSizeCaption
                                color: failed ? Theme.toneColor(Tone.Danger, Theme.isDark) : Theme.textPrimary
                            }
                        }
                    }
                }
                TextArea {
                    objectName: "smartRawTextEditor"
                    Accessible.name: Strings.text("proxmoxDisk.smartReport")
                    Layout.fillWidth: true
                    visible: page.vm.smartRawText.length > 0
                    readOnly: true
                    wrapMode: TextEdit.NoWrap
                    font.family: "monospace"
                    font.pixelSize: Theme.fontSizeTiny
                    textFormat: TextEdit.PlainText
                    text: page.vm.smartRawText
                }
            }
        }
    }
}
