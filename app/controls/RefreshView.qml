import QtQuick
import QtQuick.Controls
import Tollgard.Theme

// A scrolling container whose content is refreshed by pulling it down past
// the top (or by the refresh key while it has focus). It sets `refreshing`
// and raises `refreshRequested`; the page clears `refreshing` when done.
FocusScope {
    id: view

    property bool refreshing: false
    property bool refreshEnabled: true
    readonly property color refreshColor: Theme.isDark ? ThemePalette.grey2 : ThemePalette.grey7
    // How far the content is pulled before letting go refreshes it.
    readonly property int pullDistance: 2 * Theme.touchSize

    // The content is laid out as a column as wide as the view.
    default property alias content: column.data
    readonly property alias flickable: flick

    signal refreshRequested()

    function refresh() {
        if (!refreshEnabled || refreshing)
            return
        refreshing = true
        refreshRequested()
    }

    activeFocusOnTab: true
    Keys.onPressed: event => {
        if (event.matches(StandardKey.Refresh)) {
            view.refresh()
            event.accepted = true
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.DragOverBounds
        onDraggingChanged: {
            if (!dragging && contentY <= -view.pullDistance)
                view.refresh()
        }

        Column {
            id: column
            width: flick.width
        }
    }

    BusyIndicator {
        objectName: "refreshIndicator"
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.min(view.pullDistance, Math.max(-flick.contentY, 0)) / 2
        color: view.refreshColor
        running: view.refreshing || flick.contentY < 0
        visible: running
    }

    FocusRing {
        shown: view.activeFocus && view.focus
    }
}
