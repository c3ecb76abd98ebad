#include "app/platform/FileDialogTheme.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>

namespace Tollgard::App::Platform {

QByteArray FileDialogTheme::Choose(const std::function<QByteArray(const char*)>& getenv, const QString& pluginFolder)
{
    // A theme the user chose stands.
    if (!getenv("QT_QPA_PLATFORMTHEME").isEmpty()) {
        return {};
    }
    if (getenv("DBUS_SESSION_BUS_ADDRESS").isEmpty()) {
        return {};
    }
    // XDG_CURRENT_DESKTOP is a colon-separated list ("ubuntu:GNOME").
    bool portalDesktop = false;
    for (const QByteArray& desktop : getenv("XDG_CURRENT_DESKTOP").toUpper().split(':')) {
        portalDesktop = portalDesktop || desktop == "GNOME" || desktop == "KDE";
    }
    if (!portalDesktop) {
        return {};
    }
    const QString plugin = QDir(pluginFolder).filePath(QStringLiteral("platformthemes/libqxdgdesktopportal.so"));
    if (!QFileInfo::exists(plugin)) {
        return {};
    }
    return QByteArrayLiteral("xdgdesktopportal");
}

void FileDialogTheme::Apply()
{
    const QByteArray theme =
        Choose([](const char* name) { return qgetenv(name); }, QLibraryInfo::path(QLibraryInfo::PluginsPath));
    if (!theme.isEmpty()) {
        qputenv("QT_QPA_PLATFORMTHEME", theme);
    }
}

} // namespace Tollgard::App::Platform
