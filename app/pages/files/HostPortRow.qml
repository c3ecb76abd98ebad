import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Controls
import Tollgard.Theme

// The server's host (three quarters of the row, the first field of the page)
// and port (empty: the protocol's default, shown as the placeholder). Enter
// browses.
RowLayout {
    id: row

    required property FileTransferViewModel viewModel
    required property int defaultPort
    // The page gives the focus it is given to the host.
    // The field the page starts in.
    readonly property Item firstField: hostEntry

    Layout.fillWidth: true
    spacing: Theme.spacingMedium

    ColumnLayout {
        Layout.fillWidth: true
        Layout.preferredWidth: 3 // intrinsic: weights, so the host takes three parts of the width, the port one
        // Unwrapped: a wrapping caption in a row of columns makes the row's
        // height depend on its own width.
        Caption {
            text: Strings.text("files.host")
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
        }
        TextField {
            id: hostEntry
            objectName: "hostEntry"
            Layout.fillWidth: true
            placeholderText: Strings.text("files.hostPlaceholder")
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
            text: row.viewModel.host
            onTextEdited: row.viewModel.host = text
            onAccepted: row.viewModel.browse()
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.preferredWidth: 1 // intrinsic: weights, so the host takes three parts of the width, the port one
        Caption {
            text: Strings.text("files.port")
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
        }
        TextField {
            objectName: "portEntry"
            Layout.fillWidth: true
            placeholderText: String(row.defaultPort)
            inputMethodHints: Qt.ImhDigitsOnly
            text: row.viewModel.port
            onTextEdited: row.viewModel.port = text
            onAccepted: row.viewModel.browse()
        }
    }
}
