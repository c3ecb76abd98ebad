import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

// Device information: a card per active interface, the public address with
// its location, and the refresh button at the end of the column.
Page {
    id: page

    required property DeviceInfoToolViewModel viewModel

    FormView {
        anchors.fill: parent
        focus: true

        SectionHeader {
            objectName: "interfacesHeader"
            text: Strings.text("deviceInfo.interfaces")
        }

        Repeater {
            objectName: "interfacesLayout"
            model: page.viewModel.interfaces

            delegate: Card {
                required property string header
                required property string ipv4Line
                required property string subnetLine
                required property string gatewayLine
                required property string dnsLine
                required property bool hasSubnet
                required property bool hasGateway
                required property bool hasDns

                objectName: "interfaceCard"
                Layout.fillWidth: true

                ColumnLayout {
                    width: parent.width
                    spacing: Theme.spacingXSmall

                    Label {
                        Layout.fillWidth: true
                        text: header
                        textFormat: Text.PlainText
                        font.bold: true
                        color: Theme.textPrimary
                        elide: Text.ElideRight
                    }
                    Label {
                        Layout.fillWidth: true
                        text: ipv4Line
                        textFormat: Text.PlainText
                        font.family: "monospace"
                        color: Theme.textPrimary
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    }
                    Label {
                        Layout.fillWidth: true
                        visible: hasSubnet
                        text: subnetLine
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.fontSizeCaption
                        color: Theme.textSecondary
                        wrapMode: Text.Wrap
                    }
                    Label {
                        Layout.fillWidth: true
                        visible: hasGateway
                        text: gatewayLine
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.fontSizeCaption
                        color: Theme.textSecondary
                        wrapMode: Text.Wrap
                    }
                    Label {
                        Layout.fillWidth: true
                        visible: hasDns
                        text: dnsLine
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.fontSizeCaption
                        color: Theme.textSecondary
                        wrapMode: Text.Wrap
                    }
                }
            }
        }

        Label {
            objectName: "noInterfacesLabel"
            Layout.fillWidth: true
            visible: page.viewModel.noInterfaces
            text: Strings.text("deviceInfo.noInterfaces")
            font.pixelSize: Theme.fontSizeFootnote
            color: Theme.textSecondary
            wrapMode: Text.Wrap
        }

        SectionHeader {
            objectName: "publicAddressHeader"
            Layout.topMargin: Theme.spacingLarge
            text: Strings.text("deviceInfo.publicAddress")
        }

        Card {
            objectName: "publicAddressCard"
            Layout.fillWidth: true

            ColumnLayout {
                width: parent.width
                spacing: Theme.spacingXSmall

                BusyIndicator {
                    objectName: "publicIpActivityIndicator"
                    visible: page.viewModel.lookingUp
                    running: page.viewModel.lookingUp
                }
                Label {
                    objectName: "publicIpLabel"
                    Layout.fillWidth: true
                    visible: page.viewModel.publicAddressFound
                    text: page.viewModel.publicAddress
                    textFormat: Text.PlainText
                    font.family: "monospace"
                    font.pixelSize: Theme.fontSizeCallout
                    color: Theme.textPrimary
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                }
                Label {
                    objectName: "locationLabel"
                    Layout.fillWidth: true
                    visible: page.viewModel.publicAddressFound
                    text: page.viewModel.location
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.fontSizeCaption
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "publicIpUnavailableLabel"
                    Layout.fillWidth: true
                    visible: page.viewModel.publicAddressUnavailable
                    text: page.viewModel.unavailableText
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.fontSizeFootnote
                    color: Theme.toneColor(Tone.Danger, Theme.isDark)
                    wrapMode: Text.Wrap
                }
            }
        }

        Button {
            objectName: "refreshButton"
            Layout.fillWidth: true
            focus: true
            text: Strings.text("deviceInfo.refresh")
            onClicked: page.viewModel.refresh()
        }
    }
}
