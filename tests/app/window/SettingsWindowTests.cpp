#include "app/pages/settings/SettingsViewModel.h"
#include "app/shell/AppShell.h"
#include "app/theme/ThemeController.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/QuickTestSupport.h"

#include <QQmlProperty>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Shell::AppShell;

namespace {

App::Pages::SettingsViewModel* OpenSettings(Tests::WindowHarness& app)
{
    app.Navigator().SetCurrentTab(AppShell::SettingsTab);
    Tests::Settle();
    return qobject_cast<App::Pages::SettingsViewModel*>(app.Navigator().Root(AppShell::SettingsTab));
}

} // namespace

// The page loads without a QML warning with every stored value in place; a
// theme chosen applies to the open window at once; the lock goes on by
// keyboard after the account password; a row opens its page.
TEST(SettingsWindowTest, ThemeLockAndRows)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    auto* page = OpenSettings(app);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Tests::Eventually([&] { return page->Loaded() && app.Item("themePicker") != nullptr; }));
    EXPECT_EQ(QQmlProperty::read(app.Item("themePicker"), QStringLiteral("currentIndex")).toInt(), 0);
    EXPECT_EQ(QQmlProperty::read(app.Item("refreshIntervalStepper"), QStringLiteral("value")).toInt(), 20);
    EXPECT_FALSE(QQmlProperty::read(app.Item("versionLabel"), QStringLiteral("text")).toString().isEmpty());
    EXPECT_EQ(app.Item("languageNoteLabel"), nullptr);
    EXPECT_EQ(app.Item("appLockNoteLabel"), nullptr);

    auto* theme = App::Theme::ThemeController::Current();
    ASSERT_NE(theme, nullptr);
    EXPECT_FALSE(theme->isDark());
    page->chooseTheme(2);
    ASSERT_TRUE(Tests::Eventually([&] { return theme->isDark(); }));
    EXPECT_EQ(QQmlProperty::read(app.Item("themePicker"), QStringLiteral("currentIndex")).toInt(), 2);
    page->chooseTheme(1);
    ASSERT_TRUE(Tests::Eventually([&] { return !theme->isDark(); }));

    auto* lockSwitch = app.Item("appLockSwitch");
    ASSERT_NE(lockSwitch, nullptr);
    lockSwitch->forceActiveFocus();
    QTest::keyClick(app.window, Qt::Key_Space);
    Tests::Settle();
    ASSERT_TRUE(Tests::Eventually([&] {
        auto* entry = app.Item("appLockPasswordEntry");
        return entry && entry->hasActiveFocus();
    }));
    // The switch stays off until the password unlocked.
    EXPECT_FALSE(QQmlProperty::read(lockSwitch, QStringLiteral("checked")).toBool());
    for (const char key : QByteArray("right")) {
        QTest::keyClick(app.window, key);
    }
    QTest::keyClick(app.window, Qt::Key_Return);
    ASSERT_TRUE(Tests::Eventually([&] { return page->AppLockEnabled(); }));
    EXPECT_TRUE(QQmlProperty::read(lockSwitch, QStringLiteral("checked")).toBool());
    EXPECT_EQ(app.Item("appLockPasswordEntry"), nullptr);

    auto* credentials = app.Item("credentialsRow");
    ASSERT_NE(credentials, nullptr);
    credentials->forceActiveFocus();
    QTest::keyClick(app.window, Qt::Key_Return);
    Tests::Settle();
    EXPECT_EQ(app.Navigator().Depth(AppShell::SettingsTab), 2);
}
