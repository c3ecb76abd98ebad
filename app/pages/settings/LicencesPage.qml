import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Controls
import Tollgard.Theme

// The licence notices: an introduction, then one card per component with its
// name, its licence and its notice; a card's button shows its full licence
// texts under it.
Page {
    id: page

    required property LicencesViewModel viewModel

    title: page.viewModel.title

    FormView {
        id: form
        anchors.fill: parent

        Hint {
            objectName: "introLabel"
            Layout.fillWidth: true
            text: Strings.text("licences.intro")
        }

        Repeater {
            objectName: "componentList"
            model: page.viewModel.components

            delegate: FormCard {
                id: card

                required property int index
                required property string name
                required property string licence
                required property string notice
                readonly property bool textShown: page.viewModel.shownIndex === index

                objectName: "component" + index
                Layout.fillWidth: true

                RowLayout {
                    Layout.fillWidth: true
                    spacing: Theme.spacingMedium
                    Label {
                        objectName: "componentName"
                        Layout.fillWidth: true
                        text: card.name
                        font.bold: true
                        color: Theme.textPrimary
                        wrapMode: Text.Wrap
                    }
                    Label {
                        objectName: "licenceName"
                        Layout.alignment: Qt.AlignTop
                        text: card.licence
                        font.pixelSize: Theme.fontSizeCaption
                        color: Theme.textSecondary
                    }
                }
                Hint {
                    objectName: "noticeLabel"
                    text: card.notice
                }
                Button {
                    objectName: "licenceTextButton"
                    flat: true
                    text: card.textShown ? Strings.text("licences.hideText") : Strings.text("licences.showText")
                    Accessible.name: Strings.format(card.textShown ? "licences.hideTextOf" : "licences.showTextOf", card.name)
                    onClicked: page.viewModel.toggleText(card.index)
                }
                TextArea {
                    objectName: "licenceText"
                    Layout.fillWidth: true
                    visible: card.textShown
                    readOnly: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    font.family: "monospace"
                    font.pixelSize: Theme.fontSizeCaption
                    text: card.textShown ? page.viewModel.shownText : ""
                    Accessible.name: Strings.format("licences.textOf", card.name)
                }
            }
        }
    }
}
