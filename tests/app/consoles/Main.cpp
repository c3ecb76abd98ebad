#include "tests/support/QuickTestSupport.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

Q_IMPORT_QML_PLUGIN(TollgardPlugin)

// The console pages host Chromium: it must be set up before the application
// object, and as root it runs without its sandbox.
int main(int argc, char** argv)
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }
    Tollgard::Tests::UseOffscreenPlatform();
    QtWebEngineQuick::initialize();
    return Tollgard::Tests::RunQuickTests(argc, argv);
}
