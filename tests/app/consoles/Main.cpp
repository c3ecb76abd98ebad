#include "tests/support/QtPrinters.h"
#include "tests/support/QuickTestSupport.h"
#include "tests/support/WebEngineSupport.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TollgardPlugin)

int main(int argc, char** argv)
{
    Tollgard::Tests::UseOffscreenPlatform();
    Tollgard::Tests::InitializeWebEngine();
    return Tollgard::Tests::RunQuickTests(argc, argv);
}
