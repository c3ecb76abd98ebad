import QtQuick
import QtQuick.Controls
import Tollgard.Localization

// How often a page asks for fresh figures: 5 to 30 seconds in steps of 5,
// 10 unless the page says otherwise; the value is shown with its unit.
SpinBox {
    from: 5
    to: 30
    stepSize: 5
    value: 10
    editable: false

    textFromValue: function(value, locale) { return Strings.format("common.seconds", value) }
    valueFromText: function(text, locale) {
        const seconds = parseInt(text)
        return isNaN(seconds) ? value : seconds
    }
}
