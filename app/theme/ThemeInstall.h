#pragma once

#include "app/theme/ThemeController.h"
#include "core/settings/IAppSettingsStore.h"

#include <QDBusConnection>

#include <memory>

class QQmlEngine;

namespace Tollgard::App::Theme {

// What loading QML in an engine needs of the look: Tollgard.Style as the Qt
// Quick Controls style and the import path of the theme's modules. For a
// caller that starts loading pages before it installs the theme; InstallTheme
// does it too.
void PrepareEngine(QQmlEngine& engine);

// Installs the look into an engine before its first page loads: registers
// the fonts, makes Tollgard.Style the Qt Quick Controls style (its controls
// fall back to Basic) and creates the theme
// controller with the stored mode. The engine owns the controller; QML sees
// it as the singleton Theme. Call once per engine, before engine.load().
ThemeController* InstallTheme(QQmlEngine& engine, std::shared_ptr<Core::Settings::IAppSettingsStore> settings,
                              QDBusConnection bus = QDBusConnection::sessionBus());

} // namespace Tollgard::App::Theme
