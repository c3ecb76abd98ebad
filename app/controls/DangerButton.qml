import QtQuick
import QtQuick.Controls

// The button of a destructive action (Delete, Remove, Discard): the danger
// tone's text and outline, never the accent fill of Save.
Button {
    destructive: true
}
