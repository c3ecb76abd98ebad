#include "app/pages/settings/SettingsViewModel.h"
#include "app/shell/AppShell.h"
#include "app/theme/ThemeController.h"
#include "tests/app/window/WindowActions.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/DeviceFixture.h"
#include "core/async/EventLatch.h"
#include "core/async/WaitFor.h"
#include "tests/support/QuickTestSupport.h"

#include <QQmlProperty>
#include <QTemporaryDir>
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
    ASSERT_TRUE(Tests::PressWhenReady(app, lockSwitch));
    ASSERT_TRUE(Tests::WaitForFocus(app, "appLockPasswordEntry"));
    // The switch stays off until the password unlocked.
    EXPECT_FALSE(QQmlProperty::read(lockSwitch, QStringLiteral("checked")).toBool());
    ASSERT_TRUE(Tests::TypeInto(app, "appLockPasswordEntry", QStringLiteral("right")));
    ASSERT_TRUE(Tests::KeyTo(app, "appLockPasswordEntry", Qt::Key_Return));
    ASSERT_TRUE(Tests::Eventually([&] { return page->AppLockEnabled(); }));
    EXPECT_TRUE(QQmlProperty::read(lockSwitch, QStringLiteral("checked")).toBool());
    EXPECT_EQ(app.Item("appLockPasswordEntry"), nullptr);

    ASSERT_TRUE(Tests::PressWhenReady(app, "credentialsRow", Qt::Key_Return));
    EXPECT_TRUE(Tests::WaitUntil([&] { return app.Navigator().Depth(AppShell::SettingsTab) == 2; },
                                 "Return on the credentials row to open its page"));
}

namespace {

// Turns the lock off once the test fires the latch, as a slow store would.
QCoro::Task<bool> TurnOffWhenFired(Core::Async::EventLatch& latch)
{
    co_await latch.WaitAsync(Core::Async::CancellationToken::None());
    co_return true;
}

} // namespace

// The lock's switch says busy while it turns the lock off, rather than
// disabling itself: the keyboard focus stays on it meanwhile and after.
TEST(SettingsWindowTest, LockSwitchKeepsTheFocusWhileItWorks)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    auto* page = OpenSettings(app);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Tests::Eventually([&] { return page->Loaded() && app.Item("appLockSwitch") != nullptr; }));
    Core::Async::WaitFor(page->SetAppLockAsync(true));
    Core::Async::WaitFor(page->ConfirmAppLockAsync(QStringLiteral("right")));
    ASSERT_TRUE(page->AppLockEnabled());

    Core::Async::EventLatch stored;
    app.shell->Settings().SetAppLockSwitch([&stored](bool, QString) { return TurnOffWhenFired(stored); });
    auto* lockSwitch = app.Item("appLockSwitch");
    ASSERT_TRUE(Tests::PressWhenReady(app, lockSwitch));
    ASSERT_TRUE(Tests::WaitUntil([&] { return page->AppLockBusy(); }, "the switch to start turning the lock off"));
    Tests::Settle();
    EXPECT_TRUE(Tests::HoldsFocus(app.window, lockSwitch)) << "while it works";
    stored.Fire(1);
    ASSERT_TRUE(
        Tests::WaitUntil([&] { return !page->AppLockBusy() && !page->AppLockEnabled(); }, "the lock to go off"));
    Tests::Settle();
    EXPECT_TRUE(Tests::HoldsFocus(app.window, lockSwitch)) << "once the lock is off";
    EXPECT_FALSE(QQmlProperty::read(lockSwitch, QStringLiteral("checked")).toBool());
}

namespace {

// Opens the row's page from the settings tab by keyboard.
::testing::AssertionResult OpenRow(Tests::WindowHarness& app, const char* row)
{
    auto pressed = Tests::PressWhenReady(app, row, Qt::Key_Return);
    if (!pressed) {
        return pressed;
    }
    return Tests::WaitUntil([&] { return app.Navigator().Depth(AppShell::SettingsTab) == 2; },
                            std::string("Return on ") + row + " to open its page");
}

QColor TextColor(QQuickItem* item) { return QQmlProperty::read(item, QStringLiteral("color")).value<QColor>(); }

} // namespace

// The backup and No-IP account pages open from their rows without a QML
// warning; typed text reaches the view model; a refusal shows on the status
// line; their texts recolour when the theme changes while they are open.
TEST(SettingsWindowTest, BackupAndNoIpPages)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open(Core::Settings::AppColorTheme::Light));
    auto* settings = OpenSettings(app);
    ASSERT_TRUE(Tests::Eventually([&] { return settings->Loaded() && app.Item("backupRow") != nullptr; }));

    ASSERT_TRUE(OpenRow(app, "backupRow"));
    ASSERT_TRUE(Tests::TypeInto(app, "passwordEntry", QStringLiteral("short")));
    ASSERT_TRUE(Tests::KeyTo(app, "passwordEntry", Qt::Key_Return));
    ASSERT_TRUE(Tests::Eventually([&] {
        auto* status = app.Item("exportStatusLine");
        return status && QQmlProperty::read(status, QStringLiteral("text")).toString() ==
                             QStringLiteral("The password needs at least 8 characters.");
    }));
    auto* intro = app.Item("introLabel");
    ASSERT_NE(intro, nullptr);
    const QColor light = TextColor(intro);
    auto* theme = App::Theme::ThemeController::Current();
    theme->setMode(App::Theme::ThemeController::Mode::Dark);
    ASSERT_TRUE(Tests::Eventually([&] { return TextColor(intro) != light; }));
    theme->setMode(App::Theme::ThemeController::Mode::Light);
    ASSERT_TRUE(Tests::Eventually([&] { return TextColor(intro) == light; }));
    app.Navigator().Pop();
    Tests::Settle();

    ASSERT_TRUE(OpenRow(app, "noIpRow"));
    ASSERT_TRUE(Tests::TypeInto(app, "usernameEntry", QStringLiteral("a:b")));
    ASSERT_TRUE(Tests::KeyTo(app, "usernameEntry", Qt::Key_Return));
    ASSERT_TRUE(Tests::Eventually([&] {
        auto* status = app.Item("statusLine");
        return status && QQmlProperty::read(status, QStringLiteral("text")).toString() ==
                             QStringLiteral("Enter the user name, the password and the host name.");
    }));
    EXPECT_EQ(app.Item("interfacePicker"), nullptr);
}

// The licence page lists every component from its row, opens a licence text
// by keyboard, and recolours with the theme while it is open.
TEST(SettingsWindowTest, LicencesPage)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open(Core::Settings::AppColorTheme::Light));
    auto* settings = OpenSettings(app);
    ASSERT_TRUE(Tests::Eventually([&] { return settings->Loaded() && app.Item("licencesRow") != nullptr; }));
    ASSERT_TRUE(OpenRow(app, "licencesRow"));
    ASSERT_TRUE(Tests::Eventually([&] { return app.Item("component13") != nullptr; }));
    EXPECT_EQ(app.Item("licenceText"), nullptr);

    ASSERT_TRUE(Tests::PressWhenReady(app, "licenceTextButton"));
    ASSERT_TRUE(Tests::Eventually([&] { return app.Item("licenceText") != nullptr; }));
    EXPECT_TRUE(QQmlProperty::read(app.Item("licenceText"), QStringLiteral("text"))
                    .toString()
                    .contains(QStringLiteral("GNU LESSER GENERAL PUBLIC LICENSE")));

    auto* name = app.Item("componentName");
    ASSERT_NE(name, nullptr);
    const QColor light = TextColor(name);
    App::Theme::ThemeController::Current()->setMode(App::Theme::ThemeController::Mode::Dark);
    EXPECT_TRUE(Tests::Eventually([&] { return TextColor(name) != light; }));
}

// Cloud synchronisation by keyboard on a device without a passphrase: the
// push cannot run, the recorded failure and its reason are shown, and the
// passphrase field takes one and forgets it once stored.
TEST(SettingsWindowTest, CloudSyncSection)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    QTemporaryDir shared;
    auto* settings = OpenSettings(app);
    ASSERT_TRUE(Tests::Eventually([&] { return settings->Loaded() && app.Item("cloudSyncSwitch") != nullptr; }));
    EXPECT_EQ(app.Item("cloudSyncStatusLabel"), nullptr);
    auto* cloudSwitch = app.Item("cloudSyncSwitch");
    // Nothing leaves the device before the shared folder is chosen.
    EXPECT_FALSE(QQmlProperty::read(cloudSwitch, QStringLiteral("enabled")).toBool());
    Core::Async::WaitFor(settings->CloudSync()->ChooseCloudFolderAsync(QUrl::fromLocalFile(shared.path())));
    ASSERT_TRUE(Tests::Eventually([&] { return QQmlProperty::read(cloudSwitch, QStringLiteral("enabled")).toBool(); }));
    ASSERT_TRUE(Tests::PressWhenReady(app, cloudSwitch));
    ASSERT_TRUE(Tests::Eventually(
        [&] { return app.Item("cloudSyncStatusLabel") != nullptr && !settings->CloudSync()->CloudSyncBusy(); }));
    EXPECT_TRUE(QQmlProperty::read(cloudSwitch, QStringLiteral("checked")).toBool());
    EXPECT_EQ(settings->CloudSync()->CloudSyncStatusTone(), static_cast<int>(App::Theme::Tone::Danger));
    EXPECT_TRUE(settings->CloudSync()->CloudSyncStatusText().endsWith(QStringLiteral(
        "failed. Cloud synchronisation needs the synchronisation passphrase. Enter it on this device.")));

    QQuickItem* entry = nullptr;
    ASSERT_TRUE(Tests::WaitReady(app, "passphraseEntry", &entry));
    entry->forceActiveFocus();
    ASSERT_TRUE(Tests::TypeInto(app, entry, QStringLiteral("shared words")));
    ASSERT_TRUE(Tests::KeyTo(app, entry, Qt::Key_Return));
    ASSERT_TRUE(Tests::Eventually([&] { return settings->CloudSync()->HasPassphrase(); }));
    EXPECT_TRUE(QQmlProperty::read(entry, QStringLiteral("text")).toString().isEmpty());
}

// Turning synchronisation on where the shared folder holds another device's
// data offers the three ways to join it, each by keyboard; afterwards this
// device and the cloud copy hold what the answer promised, and the status
// line says what happened.
TEST(SettingsWindowTest, JoiningAnotherDevicesData)
{
    using Core::Endpoints::EndpointAuth;
    using Core::Endpoints::EndpointConfig;
    using Core::Endpoints::EndpointType;
    const auto names = [](auto& endpoints) {
        QStringList list;
        for (const auto& e : Core::Async::WaitFor(endpoints.GetAllAsync())) {
            list << e.DisplayName;
        }
        list.sort();
        return list;
    };
    const QString passphrase = QStringLiteral("our passphrase");
    struct Row {
        const char* button;
        QStringList here;
        QStringList cloud;
        QString status;
    };
    const Row rows[] = {
        {"cloudJoinUseCloudButton",
         {"from the other device"},
         {"from the other device"},
         QStringLiteral("Took in the other devices' data")},
        {"cloudJoinMergeButton",
         {"from the other device", "on this device"},
         {"from the other device", "on this device"},
         QStringLiteral("Merged with the other devices' data")},
        {"cloudJoinReplaceButton", {"on this device"}, {"on this device"}, QStringLiteral("Pushed this device's data")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        QTemporaryDir shared;
        Tests::Device other;
        other.Stores.CloudStore->SetFolder(shared.path());
        Core::Async::WaitFor(other.Stores.CloudSync->SetPassphraseAsync(passphrase));
        Core::Async::WaitFor(
            other.Endpoints->AddAsync(EndpointConfig::Create(EndpointType::Ssh, QStringLiteral("from the other device"),
                                                             QStringLiteral("b.lan"), EndpointAuth::None())));
        ASSERT_TRUE(Core::Async::WaitFor(other.Stores.CloudSync->PushAsync(Core::Async::CancellationToken::None())));

        Tests::WindowHarness app;
        auto& stores = app.services->Stores;
        stores.CloudStore->SetFolder(shared.path());
        Core::Async::WaitFor(stores.CloudSync->SetPassphraseAsync(passphrase));
        Core::Async::WaitFor(stores.Endpoints->ReplaceAllAsync({EndpointConfig::Create(
            EndpointType::Ssh, QStringLiteral("on this device"), QStringLiteral("a.lan"), EndpointAuth::None())}));
        ASSERT_TRUE(app.Open());
        auto* settings = OpenSettings(app);
        ASSERT_TRUE(Tests::Eventually([&] { return settings->Loaded() && app.Item("cloudSyncSwitch") != nullptr; }));
        ASSERT_TRUE(Tests::PressWhenReady(app, "cloudSyncSwitch"));
        ASSERT_TRUE(Tests::Eventually(
            [&] { return settings->CloudSync()->CloudJoinVisible() && !settings->CloudSync()->CloudSyncBusy(); }));
        EXPECT_FALSE(Core::Async::WaitFor(stores.Settings->GetICloudSyncEnabledAsync()));
        ASSERT_TRUE(Tests::PressWhenReady(app, row.button));
        ASSERT_TRUE(Tests::Eventually(
            [&] { return !settings->CloudSync()->CloudJoinVisible() && !settings->CloudSync()->CloudSyncBusy(); }));
        EXPECT_TRUE(Core::Async::WaitFor(stores.Settings->GetICloudSyncEnabledAsync()));
        EXPECT_EQ(names(*stores.Endpoints), row.here);
        EXPECT_TRUE(settings->CloudSync()->CloudSyncStatusText().startsWith(row.status))
            << settings->CloudSync()->CloudSyncStatusText().toStdString();
        // What the cloud copy holds now reaches a third device.
        Tests::Device reader;
        reader.Stores.CloudStore->SetFolder(shared.path());
        Core::Async::WaitFor(reader.Stores.CloudSync->SetPassphraseAsync(passphrase));
        ASSERT_TRUE(Core::Async::WaitFor(
            reader.Stores.CloudSync->TryRestoreIfEmptyAsync(Core::Async::CancellationToken::None())));
        EXPECT_EQ(names(*reader.Endpoints), row.cloud);
    }
}
