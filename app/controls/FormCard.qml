import QtQuick
import QtQuick.Layouts
import Tollgard.Theme

// A group of fields: an optional section header above a card whose content
// is laid out in a column (captions, fields, hints, status lines).
ColumnLayout {
    id: group

    // The section header's text; none without it.
    property string title
    default property alias content: body.data
    property alias bodySpacing: body.spacing

    Layout.fillWidth: true
    spacing: Theme.spacingSmall

    SectionHeader {
        text: group.title
        visible: text.length > 0
    }

    Card {
        Layout.fillWidth: true

        ColumnLayout {
            id: body
            width: parent.width
            spacing: Theme.spacingMedium
        }
    }
}
