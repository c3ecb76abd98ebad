import QtQuick
import Tollgard

// The body of a kind that shows only whether it answers: the status line
// says it, so there is nothing more to draw.
Item {
    required property DetailBody body
}
