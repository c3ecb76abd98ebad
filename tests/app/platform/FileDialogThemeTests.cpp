#include "app/platform/FileDialogTheme.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Tollgard::App::Platform::FileDialogTheme;

// The portal's theme only where a desktop session with a bus has it
// installed, and never over the user's own choice.
TEST(FileDialogThemeTest, PortalOnlyWhereTheDesktopOffersIt)
{
    QTemporaryDir withPlugin;
    ASSERT_TRUE(QDir(withPlugin.path()).mkpath(QStringLiteral("platformthemes")));
    QFile plugin(withPlugin.filePath(QStringLiteral("platformthemes/libqxdgdesktopportal.so")));
    ASSERT_TRUE(plugin.open(QIODevice::WriteOnly));
    plugin.close();
    QTemporaryDir withoutPlugin;

    const QByteArray bus = "unix:path=/run/user/1000/bus";
    struct Case {
        const char* what;
        QMap<QByteArray, QByteArray> env;
        bool pluginInstalled;
        QByteArray theme;
    };
    const Case cases[] = {
        {"GNOME", {{"XDG_CURRENT_DESKTOP", "GNOME"}, {"DBUS_SESSION_BUS_ADDRESS", bus}}, true, "xdgdesktopportal"},
        {"KDE", {{"XDG_CURRENT_DESKTOP", "KDE"}, {"DBUS_SESSION_BUS_ADDRESS", bus}}, true, "xdgdesktopportal"},
        {"a list",
         {{"XDG_CURRENT_DESKTOP", "ubuntu:gnome"}, {"DBUS_SESSION_BUS_ADDRESS", bus}},
         true,
         "xdgdesktopportal"},
        {"bare X", {{"DBUS_SESSION_BUS_ADDRESS", bus}}, true, ""},
        {"another desktop", {{"XDG_CURRENT_DESKTOP", "XFCE"}, {"DBUS_SESSION_BUS_ADDRESS", bus}}, true, ""},
        {"no bus", {{"XDG_CURRENT_DESKTOP", "GNOME"}}, true, ""},
        {"no plugin", {{"XDG_CURRENT_DESKTOP", "GNOME"}, {"DBUS_SESSION_BUS_ADDRESS", bus}}, false, ""},
        {"the user's theme",
         {{"XDG_CURRENT_DESKTOP", "KDE"}, {"DBUS_SESSION_BUS_ADDRESS", bus}, {"QT_QPA_PLATFORMTHEME", "kde"}},
         true,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto getenv = [&](const char* name) { return c.env.value(name); };
        EXPECT_EQ(FileDialogTheme::Choose(getenv, c.pluginInstalled ? withPlugin.path() : withoutPlugin.path()),
                  c.theme);
    }
}
