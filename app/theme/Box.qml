import QtQuick
import Tollgard.Theme

// A plain filled rectangle.
Rectangle {
    color: Theme.isDark ? ThemePalette.grey2 : ThemePalette.grey8
}
