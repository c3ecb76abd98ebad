import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Controls
import Tollgard.Theme

Page {
    id: page

    required property SmbToolViewModel viewModel

    title: page.viewModel.title

    FormView {
        anchors.fill: parent
        firstField: address.firstField

        FormCard {
            title: Strings.text("files.connection")

            HostPortRow {
                id: address
                viewModel: page.viewModel
                defaultPort: 445
            }

            Caption { text: Strings.text("files.smb.share") }
            TextField {
                objectName: "shareEntry"
                Layout.fillWidth: true
                placeholderText: Strings.text("files.smb.sharePlaceholder")
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                text: page.viewModel.share
                onTextEdited: page.viewModel.share = text
                onAccepted: page.viewModel.browse()
            }

            LoginFields {
                viewModel: page.viewModel
                password: page.viewModel.password
                onPasswordEdited: (text) => page.viewModel.password = text
            }
            Caption { text: Strings.text("files.smb.domain") }
            TextField {
                objectName: "domainEntry"
                Layout.fillWidth: true
                placeholderText: Strings.text("files.smb.domainPlaceholder")
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                text: page.viewModel.domain
                onTextEdited: page.viewModel.domain = text
                onAccepted: page.viewModel.browse()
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
