#include "tests/support/QuickTestSupport.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

Q_IMPORT_QML_PLUGIN(TollgardPlugin)

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Chromium inside Qt WebEngine frees some of its objects through a base of
// another size (its own allocator does not mind); only that check is off.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif
#endif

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
