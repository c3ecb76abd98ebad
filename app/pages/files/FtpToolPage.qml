import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Controls
import Tollgard.Theme

Page {
    id: page

    required property FtpToolViewModel viewModel

    title: page.viewModel.title

    FormView {
        anchors.fill: parent
        firstField: address.firstField

        FormCard {
            title: Strings.text("files.connection")

            HostPortRow {
                id: address
                viewModel: page.viewModel
                defaultPort: 21
            }

            Caption { text: Strings.text("files.ftp.security") }
            ComboBox {
                objectName: "securityPicker"
                Layout.fillWidth: true
                model: [Strings.text("files.ftp.plain"), Strings.text("files.ftp.explicitTls")]
                currentIndex: page.viewModel.security
                onActivated: (index) => page.viewModel.security = index
            }
            Hint {
                visible: page.viewModel.security === 0
                text: Strings.text("files.ftp.plainHint")
            }

            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: Strings.text("files.ftp.anonymous")
                    color: Theme.textPrimary
                }
                Switch {
                    objectName: "anonymousSwitch"
                    Accessible.name: Strings.text("files.ftp.anonymous")
                    checked: page.viewModel.anonymous
                    onToggled: page.viewModel.anonymous = checked
                }
            }

            ColumnLayout {
                objectName: "credentialsPanel"
                Layout.fillWidth: true
                visible: !page.viewModel.anonymous
                spacing: Theme.spacingSmall

                LoginFields {
                    viewModel: page.viewModel
                    password: page.viewModel.password
                    onPasswordEdited: (text) => page.viewModel.password = text
                }
            }
        }

        TransferCard {
            viewModel: page.viewModel
        }

        RemoteBrowserCard {
            viewModel: page.viewModel
        }
    }
}
