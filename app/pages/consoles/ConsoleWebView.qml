import QtQuick
import QtWebEngine

// The web view every console page shows: its client from a local file, an
// off-the-record profile, no way out to remote URLs, and navigation held to
// the client's own page.
WebEngineView {
    id: view

    required property var consoleViewModel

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

    Connections {
        target: view.consoleViewModel
        function onScriptRequested(script) {
            view.runJavaScript(script)
        }
    }
}
