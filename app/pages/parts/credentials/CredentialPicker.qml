import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tollgard
import Tollgard.Controls
import Tollgard.Theme

// The picker of one stored credential over a CredentialChoice: its list,
// and the page's add button where the list has no "Add new…" entry of its
// own (addText set). Names are the page's, for its tests and its focus chain.
RowLayout {
    id: root

    required property CredentialChoice choice
    // The picker's object name.
    property string pickerName
    // Shown while nothing is chosen; empty: the picker shows nothing.
    property string noneText
    // The add button's text and object name; empty text: no button.
    property string addText
    property string addName

    Layout.fillWidth: true
    spacing: Theme.spacingSmall

    ComboBox {
        objectName: root.pickerName
        Layout.fillWidth: true
        // Named by the caption above the picker's row.
        Accessible.name: AccessibleNames.fieldName(root, "")
        model: root.choice.items
        currentIndex: root.choice.index
        displayText: currentIndex < 0 && root.noneText.length > 0 ? root.noneText : currentText
        onActivated: (index) => root.choice.pick(index)
    }
    Button {
        objectName: root.addName
        visible: root.addText.length > 0
        text: root.addText
        flat: true
        onClicked: root.choice.add()
    }
}
