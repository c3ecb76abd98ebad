import QtQuick
import QtWebEngine
import Tollgard
import Tollgard.Theme

// The web view every console page shows: its client from a local file, an
// off-the-record profile, no way out to remote URLs, and navigation held to
// the client's own page. Every key goes to the remote side but one,
// `leaveKey`: it moves the focus to the page's own commands (`commands`,
// the first of them), and from there back into the console. A session that
// ends gives the focus to the commands too (from the view, or from a command
// that went off with the session), where Escape leaves the page.
WebEngineView {
    id: view

    required property var consoleViewModel
    // The page's first command, which takes the focus out of the console.
    required property Item commands

    readonly property string leaveKey: "Ctrl+F6"

    function leave() {
        if (view.commands && view.commands.visible && view.commands.enabled)
            view.commands.forceActiveFocus(Qt.TabFocusReason)
        else
            view.nextItemInFocusChain(false).forceActiveFocus(Qt.TabFocusReason)
    }

    // Once a session has ended the focus belongs on a command that works.
    // It may have been in the view, or on one of the commands that act on
    // the session, which went off with it: the focus then drops, and is
    // handed on into the view, where nothing answers any more. Run a turn
    // after the end, once Try again shows.
    function afterEnd() {
        if (!view.consoleViewModel.ended || !view.visible)
            return
        const held = view.Window.activeFocusItem
        if (!held || view.activeFocus || !(held.visible && held.enabled && held.activeFocusOnTab))
            view.leave()
    }

    objectName: "consoleWebView"
    // The page's keys go to the client (the terminal takes them at once,
    // without a click): the view is the page's focused item.
    focus: true
    url: view.consoleViewModel.assetUrl
    webChannel: view.consoleViewModel.webChannel
    profile: WebEngineProfile {
        offTheRecord: true
    }
    settings.localContentCanAccessRemoteUrls: false
    settings.javascriptCanAccessClipboard: false
    settings.pluginsEnabled: false

    onNavigationRequested: function(request) {
        if (request.url.toString() !== view.consoleViewModel.assetUrl.toString())
            request.action = WebEngineNavigationRequest.IgnoreRequest
    }
    onNewWindowRequested: function(request) {
        // A link the remote side printed never opens anything.
    }

    Accessible.name: Strings.format("console.viewName", Strings.text("console.leaveKey"))

    Shortcut {
        sequences: [view.leaveKey]
        enabled: view.visible
        onActivated: {
            if (view.activeFocus)
                view.leave()
            else
                view.forceActiveFocus(Qt.TabFocusReason)
        }
    }

    Connections {
        target: view.consoleViewModel
        function onScriptRequested(script) {
            view.runJavaScript(script)
        }
        function onEndedChanged() {
            if (view.consoleViewModel.ended)
                Qt.callLater(view.afterEnd)
        }
    }
}
