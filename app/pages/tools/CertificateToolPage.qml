import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Theme
import Tollgard.Controls

// TLS certificate: the host (with an optional port), the inspect button, the
// outcome, then a card per certificate of the chain.
Page {
    id: page

    required property CertificateToolViewModel viewModel

    // A field's name above its value.
    component Field: ColumnLayout {
        property alias caption: captionLabel.text
        property alias value: valueLabel.text
        property alias valueColor: valueLabel.color
        property alias valueFont: valueLabel.font

        Layout.fillWidth: true
        spacing: Theme.spacingXXSmall

        Label {
            id: captionLabel
            Layout.fillWidth: true
            font.pixelSize: Theme.fontSizeCaption
            color: Theme.textSecondary
        }
        Label {
            id: valueLabel
            Layout.fillWidth: true
            textFormat: Text.PlainText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            color: Theme.textPrimary
        }
    }

    FormView {
        anchors.fill: parent
        focus: true

        FormCard {
            focus: true

            TextField {
                objectName: "hostEntry"
                Layout.fillWidth: true
                focus: true
                placeholderText: Strings.text("certificate.hostPlaceholder")
                Accessible.name: Strings.text("files.host")
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                text: page.viewModel.host
                onTextEdited: page.viewModel.host = text
                onAccepted: page.viewModel.inspect()
            }
            Button {
                objectName: "inspectButton"
                Layout.fillWidth: true
                text: Strings.text("certificate.inspect")
                busy: page.viewModel.inspecting
                onClicked: page.viewModel.inspect()
            }
            StatusLine {
                bringsIntoSight: true
                objectName: "statusLabel"
                text: page.viewModel.statusText
                tone: page.viewModel.statusTone
                busy: page.viewModel.inspecting
            }
        }

        Repeater {
            model: page.viewModel.cards

            delegate: Card {
                id: card

                required property int index
                required property string roleLabel
                required property string subject
                required property string issuer
                required property string validFrom
                required property string validUntil
                required property int validUntilTone
                required property string fingerprint
                required property string serialNumber
                required property string signatureAlgorithm
                required property string subjectAlternativeNames

                objectName: "certificateCard" + index
                Layout.fillWidth: true

                ColumnLayout {
                    width: parent.width
                    spacing: Theme.spacingSmall + Theme.spacingXXSmall

                    Label {
                        text: card.roleLabel
                        font.bold: true
                        font.pixelSize: Theme.fontSizeFootnote
                        color: Theme.toneColor(Tone.Accent, Theme.isDark)
                    }
                    Field {
                        caption: Strings.text("certificate.subject")
                        value: card.subject
                    }
                    Field {
                        caption: Strings.text("certificate.issuer")
                        value: card.issuer
                    }
                    // The dates share the width the card's column has, not the
                    // row's own: that is the width the row had before the layout
                    // placed it, and the dates wrapped into the field below.
                    RowLayout {
                        id: validity
                        Layout.fillWidth: true
                        spacing: Theme.spacingSmall + Theme.spacingXXSmall
                        Field {
                            Layout.fillWidth: false
                            Layout.preferredWidth: (validity.parent.width - validity.spacing) / 2
                            caption: Strings.text("certificate.validFrom")
                            value: card.validFrom
                        }
                        Field {
                            objectName: "validUntil"
                            Layout.fillWidth: false
                            Layout.preferredWidth: (validity.parent.width - validity.spacing) / 2
                            caption: Strings.text("certificate.validUntil")
                            value: card.validUntil
                            valueColor: Theme.toneColor(card.validUntilTone, Theme.isDark)
                        }
                    }
                    Field {
                        caption: Strings.text("certificate.fingerprint")
                        value: card.fingerprint
                        valueFont.family: "monospace"
                        valueFont.pixelSize: Theme.fontSizeCaption
                    }
                    Field {
                        caption: Strings.text("certificate.serialNumber")
                        value: card.serialNumber
                        valueFont.family: "monospace"
                        valueFont.pixelSize: Theme.fontSizeCaption
                    }
                    Field {
                        caption: Strings.text("certificate.signatureAlgorithm")
                        value: card.signatureAlgorithm
                    }
                    Field {
                        visible: card.subjectAlternativeNames.length > 0
                        caption: Strings.text("certificate.subjectAlternativeNames")
                        value: card.subjectAlternativeNames
                        valueFont.pixelSize: Theme.fontSizeFootnote
                    }
                    Button {
                        objectName: "downloadButton"
                        text: Strings.text("certificate.download")
                        onClicked: page.viewModel.download(card.index)
                    }
                }
            }
        }
    }

    FileRequestDialogs {
        request: page.viewModel.fileRequest
        saveTitle: Strings.text("certificate.download")
    }
}
