import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import Tollgard.Theme

// White (AccentDarkText) text on the accent; Grey8 on Grey2 (Grey2 on Grey6)
// while disabled. Pressed and hovered keep the normal look.
T.Button {
    id: control

    // A destructive action (Delete, Remove): text and outline in the danger
    // tone on the surface it stands on, instead of the accent fill, so it
    // never looks like Save. DangerButton sets it; the in-window dialog sets
    // it on the accept button of a destructive question.
    property bool destructive: false
    // Working on what it started: the button looks disabled and takes no
    // press, yet keeps the focus (and its mark), so a keyboard user stays
    // where they were while it works and after. A button that disables
    // itself instead drops the focus to the page.
    property bool busy: false
    readonly property bool available: enabled && !busy

    // Pages may colour the text themselves.
    property color textColor: !available ? (Theme.isDark ? ThemePalette.grey2 : ThemePalette.grey8)
                              : destructive ? Theme.toneColor(Tone.Danger, Theme.isDark)
                              : (Theme.isDark ? ThemePalette.accentDarkText : ThemePalette.white)

    implicitWidth: Math.max(Theme.touchSize, implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(Theme.touchSize, implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    leftPadding: Theme.controlPaddingHorizontal
    rightPadding: Theme.controlPaddingHorizontal
    topPadding: Theme.controlPaddingVertical
    bottomPadding: Theme.controlPaddingVertical
    spacing: Theme.spacingSmall
    font.family: Theme.primaryFont
    font.pixelSize: Theme.fontSizeBody
    icon.width: Theme.iconSizeSmall
    icon.height: Theme.iconSizeSmall
    icon.color: textColor

    // Enter and Return press a focused button as Space does, as they do on
    // the rows, cards and dialog buttons around it.
    Keys.onReturnPressed: event => control.pressByKey(event)
    Keys.onEnterPressed: event => control.pressByKey(event)
    Keys.onSpacePressed: event => event.accepted = control.busy
    Keys.onReleased: event => event.accepted = control.busy && event.key === Qt.Key_Space
    function pressByKey(event) {
        if (event.isAutoRepeat || control.busy)
            return
        if (control.checkable)
            control.toggle()
        control.clicked()
    }

    // While busy, presses of a pointer stop here, above the button's own.
    MouseArea {
        parent: control
        anchors.fill: parent
        z: 1
        enabled: control.busy
        acceptedButtons: Qt.AllButtons
    }

    contentItem: IconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: control.textColor
    }

    background: Rectangle {
        implicitWidth: Theme.touchSize
        implicitHeight: Theme.touchSize
        radius: Theme.radiusMedium
        color: !control.available ? (Theme.isDark ? ThemePalette.grey6 : ThemePalette.grey2)
             : control.destructive ? "transparent"
             : Theme.accent
        border.width: control.destructive && control.available ? Theme.strokeWidth : 0
        border.color: control.textColor

        FocusRing {
            shown: control.visualFocus
            focused: control.activeFocus
            shapeRadius: parent.radius
        }
    }
}
