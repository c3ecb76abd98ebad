#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace Tollgard::App::Platform {

// The file dialogs are the desktop's own where the desktop offers them
// through its portal, else Qt Quick's. Qt 6.4 takes a desktop's own dialogs
// only from a platform theme; the one that asks the portal (xdgdesktopportal)
// is chosen only by QT_QPA_PLATFORMTHEME or inside a sandbox, so a GNOME or
// KDE session would get Qt Quick's dialogs. Without a session bus that
// theme shows Qt Quick's dialogs; a portal that is reachable but has no file
// chooser behind it shows none, which is why it is chosen only in the
// desktops whose portal brings one.
struct FileDialogTheme {
    // The platform theme to ask Qt for, or empty to leave Qt's own choice.
    // getenv reads the environment; pluginFolder is Qt's plugin folder.
    static QByteArray Choose(const std::function<QByteArray(const char*)>& getenv, const QString& pluginFolder);

    // Sets QT_QPA_PLATFORMTHEME from Choose; call before the application object exists.
    static void Apply();
};

} // namespace Tollgard::App::Platform
