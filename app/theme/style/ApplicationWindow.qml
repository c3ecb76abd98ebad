import QtQuick
import QtQuick.Templates as T
import Tollgard.Theme

// The window takes the page background; its palette follows the appearance
// so controls that fall back to the Basic style match the theme.
T.ApplicationWindow {
    // The shell's own bar colours, for the navigation bar and the tab bar it
    // draws; the page background is the page style's.
    property color shellBackgroundColor: Theme.pageBackground
    property color shellForegroundColor: Theme.textPrimary
    property color shellTitleColor: Theme.textPrimary
    property color shellDisabledColor: Theme.isDark ? ThemePalette.grey8 : ThemePalette.grey2
    property color shellUnselectedColor: ThemePalette.grey2
    property bool navigationBarHasShadow: false
    property color tabBarBackgroundColor: Theme.pageBackground
    property color tabBarForegroundColor: Theme.accent
    property color tabBarTitleColor: Theme.accent
    property color tabBarUnselectedColor: Theme.textSecondary

    color: Theme.pageBackground
    font.family: Theme.primaryFont
    font.pixelSize: Theme.fontSizeBody

    palette.window: Theme.pageBackground
    palette.windowText: Theme.text
    palette.base: Theme.cardBackground
    palette.alternateBase: Theme.pageBackground
    palette.text: Theme.text
    palette.button: Theme.cardBackground
    palette.buttonText: Theme.text
    palette.brightText: Theme.isDark ? ThemePalette.black : ThemePalette.white
    palette.highlight: Theme.accent
    // Basic's rows (the Qt Quick file dialogs' list) draw a highlighted row
    // on a light tint of the accent, not on the accent itself: its text is
    // the page's text colour, readable there in both appearances.
    palette.highlightedText: Theme.text
    palette.light: Theme.cardStroke
    palette.midlight: Theme.cardStroke
    palette.mid: Theme.textSecondary
    palette.dark: Theme.textSecondary
    palette.shadow: ThemePalette.black
    palette.placeholderText: Theme.placeholder
    palette.toolTipBase: Theme.cardBackground
    palette.toolTipText: Theme.text
    palette.link: Theme.accent
    palette.disabled.text: Theme.disabled
    palette.disabled.windowText: Theme.disabled
    palette.disabled.buttonText: Theme.disabled
}
