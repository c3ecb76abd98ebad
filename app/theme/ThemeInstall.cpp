#include "app/theme/ThemeInstall.h"

#include "app/theme/Fonts.h"

#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

// The QML modules are static libraries: importing their plugins here links
// them into whatever installs the theme.
Q_IMPORT_QML_PLUGIN(Tollgard_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Tollgard_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Tollgard_StylePlugin)
Q_IMPORT_QML_PLUGIN(Tollgard_ControlsPlugin)

namespace Tollgard::App::Theme {

void PrepareEngine(QQmlEngine& engine)
{
    // Setting the style again once Qt Quick Controls are loaded (a second
    // engine in the same process) only earns a warning.
    const QString style = QStringLiteral("Tollgard.Style");
    if (QQuickStyle::name() != style) {
        QQuickStyle::setStyle(style);
    }
    const QString modules = QStringLiteral("qrc:/");
    if (!engine.importPathList().contains(modules)) {
        engine.addImportPath(modules);
    }
}

ThemeController* InstallTheme(QQmlEngine& engine, std::shared_ptr<Core::Settings::IAppSettingsStore> settings,
                              QDBusConnection bus)
{
    auto fonts = RegisterFonts();
    PrepareEngine(engine);
    auto* controller = new ThemeController(std::move(settings), std::move(bus), std::move(fonts), &engine);
    controller->LoadStoredMode();
    return controller;
}

} // namespace Tollgard::App::Theme
