#include "app/shell/Startup.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TollgardPlugin)

int main(int argc, char* argv[]) { return Tollgard::App::Shell::RunApplication(argc, argv, TOLLGARD_VERSION); }
