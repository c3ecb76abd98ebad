#include "app/framework/DialogService.h"
#include "app/framework/Navigator.h"
#include "app/pages/settings/SettingsViewModel.h"
#include "app/shell/App.h"
#include "core/async/WaitFor.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingRoutes.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Tollgard;
using App::Framework::Navigator;
using App::Framework::PageViewModel;
using App::Pages::SettingsViewModel;
using Core::Settings::AppColorTheme;
using Tests::Eventually;
using Tests::Settle;

namespace {

class TabPage : public PageViewModel {
public:
    QUrl PageUrl() const override { return {}; }
};

// The settings a user has stored; reads can be held at a gate and each
// setting's read or write can fail.
class StoredSettings final : public Core::Settings::IAppSettingsStore {
public:
    AppColorTheme Theme = AppColorTheme::System;
    QString Language = QStringLiteral("en");
    int32_t RefreshSeconds = 20;
    bool Lookup = true;
    bool LockEnabled = false;
    QStringList FailingReads;
    bool WritesFail = false;
    QStringList Writes;
    Tests::Gate Reads;

    QCoro::Task<AppColorTheme> GetAppColorThemeAsync() override
    {
        co_await Read("theme");
        co_return Theme;
    }
    QCoro::Task<> SetAppColorThemeAsync(AppColorTheme theme) override
    {
        Write(QStringLiteral("theme=%1").arg(static_cast<int>(theme)));
        Theme = theme;
        co_return;
    }
    QCoro::Task<QString> GetAppLanguageAsync() override
    {
        co_await Read("language");
        co_return Language;
    }
    QCoro::Task<> SetAppLanguageAsync(QString language) override
    {
        Write(QStringLiteral("language=") + language);
        Language = language;
        co_return;
    }
    QCoro::Task<int32_t> GetDashboardRefreshSecondsAsync() override
    {
        co_await Read("refresh");
        co_return RefreshSeconds;
    }
    QCoro::Task<> SetDashboardRefreshSecondsAsync(int32_t seconds) override
    {
        Write(QStringLiteral("refresh=%1").arg(seconds));
        RefreshSeconds = seconds;
        co_return;
    }
    QCoro::Task<bool> GetServerLocationLookupEnabledAsync() override
    {
        co_await Read("lookup");
        co_return Lookup;
    }
    QCoro::Task<> SetServerLocationLookupEnabledAsync(bool enabled) override
    {
        Write(QStringLiteral("lookup=%1").arg(enabled));
        Lookup = enabled;
        co_return;
    }
    QCoro::Task<bool> GetAppLockEnabledAsync() override
    {
        co_await Read("lock");
        co_return LockEnabled;
    }
    QCoro::Task<> SetAppLockEnabledAsync(bool enabled) override
    {
        Write(QStringLiteral("lock=%1").arg(enabled));
        LockEnabled = enabled;
        co_return;
    }
    QCoro::Task<bool> GetICloudSyncEnabledAsync() override { co_return false; }
    QCoro::Task<> SetICloudSyncEnabledAsync(bool) override { co_return; }
    QCoro::Task<Core::Settings::CloudSyncStatus> GetICloudSyncStatusAsync() override { co_return {}; }
    QCoro::Task<> SetICloudSyncStatusAsync(QDateTime, bool) override { co_return; }
    QCoro::Task<std::optional<QString>> GetICloudLastAppliedRevisionAsync() override { co_return std::nullopt; }
    QCoro::Task<> SetICloudLastAppliedRevisionAsync(QString) override { co_return; }
    QCoro::Task<bool> GetHasSeededDemoEndpointsAsync() override { co_return false; }
    QCoro::Task<> SetHasSeededDemoEndpointsAsync() override { co_return; }
    QCoro::Task<> ClearHasSeededDemoEndpointsAsync() override { co_return; }

private:
    QCoro::Task<> Read(const char* what)
    {
        co_await Reads.PassAsync(Core::Async::CancellationToken::None());
        if (FailingReads.contains(QLatin1String(what))) {
            throw std::runtime_error(std::string("cannot read ") + what);
        }
    }
    void Write(const QString& what)
    {
        if (WritesFail) {
            throw std::runtime_error("preferences are read-only");
        }
        Writes.append(what);
    }
};

// The page on a tab's stack, switching the lock through the real
// application object (its password check included).
struct Fixture {
    QStringList journal;
    StoredSettings settings;
    Tests::FakeSettings appSettings;
    Tests::FakeMigration migration{journal};
    Tests::FakeCloudSync cloud{journal};
    Tests::FakeAuthenticator auth;
    App::Framework::DialogService dialogs;
    Tests::RecordingRoutes routes;
    QList<AppColorTheme> applied;
    std::unique_ptr<Navigator> navigator;
    std::unique_ptr<App::Shell::App> app;

    Fixture()
    {
        std::vector<std::unique_ptr<PageViewModel>> roots;
        roots.push_back(std::make_unique<TabPage>());
        navigator = std::make_unique<Navigator>(std::move(roots));
        navigator->SetWindowShown(true);
        app =
            std::make_unique<App::Shell::App>(App::Shell::App::Services{settings, migration, cloud, auth}, *navigator);
    }
    ~Fixture()
    {
        app.reset();
        Settle();
    }

    SettingsViewModel* Open()
    {
        App::Pages::SettingsServices services{
            settings, auth, dialogs,
            [this](bool enabled, QString password) { return app->SetLockEnabledAsync(enabled, std::move(password)); },
            [this](AppColorTheme theme) { applied.append(theme); }};
        return static_cast<SettingsViewModel*>(
            navigator->Push(std::make_unique<SettingsViewModel>(std::move(services), routes)));
    }
    SettingsViewModel* OpenLoaded()
    {
        auto* page = Open();
        EXPECT_TRUE(Eventually([&] { return page->Loaded(); }));
        return page;
    }
};

} // namespace

// The load puts every stored value into its control; an interval outside the
// offered range is held at the nearer bound; a language the page does not
// offer shows the first.
TEST(SettingsPageTest, LoadsStoredSettings)
{
    struct Case {
        int stored;
        int shown;
    };
    for (const auto& c : {Case{20, 20}, Case{3, 10}, Case{-5, 10}, Case{90, 30}, Case{30, 30}}) {
        Fixture f;
        f.settings.Theme = AppColorTheme::Dark;
        f.settings.Language = QStringLiteral("fr");
        f.settings.RefreshSeconds = c.stored;
        f.settings.Lookup = false;
        f.settings.LockEnabled = true;
        auto* page = f.OpenLoaded();
        EXPECT_EQ(page->RefreshSeconds(), c.shown) << c.stored;
        EXPECT_EQ(page->ThemeIndex(), 2);
        EXPECT_EQ(page->LanguageIndex(), 0);
        EXPECT_FALSE(page->ServerLocationLookup());
        EXPECT_TRUE(page->AppLockAvailable());
        EXPECT_TRUE(page->AppLockEnabled());
        EXPECT_FALSE(page->AppLockNoteVisible());
        EXPECT_TRUE(page->StatusText().isEmpty());
        // Loading stores nothing back.
        EXPECT_TRUE(f.settings.Writes.isEmpty());
    }
    // Without a way to unlock the lock shows off and cannot be switched,
    // whatever is stored.
    Fixture f;
    f.settings.LockEnabled = true;
    f.auth.Available = false;
    auto* page = f.OpenLoaded();
    EXPECT_FALSE(page->AppLockEnabled());
    EXPECT_TRUE(page->AppLockNoteVisible());
    Core::Async::WaitFor(page->SetAppLockAsync(true));
    EXPECT_FALSE(page->AppLockPasswordShown());
    EXPECT_TRUE(f.settings.LockEnabled);
}

// A setting that cannot be read leaves the others loading, the page usable,
// and the failure on the status line.
TEST(SettingsPageTest, FailedReadShowsAndKeepsLoading)
{
    Fixture f;
    f.settings.FailingReads = {QStringLiteral("theme"), QStringLiteral("refresh")};
    f.settings.Language = QStringLiteral("de");
    f.settings.Lookup = false;
    auto* page = f.OpenLoaded();
    EXPECT_EQ(page->ThemeIndex(), -1);
    EXPECT_EQ(page->LanguageIndex(), 1);
    EXPECT_FALSE(page->ServerLocationLookup());
    EXPECT_EQ(page->StatusTone(), App::Theme::Tone::Danger);
    EXPECT_TRUE(page->StatusText().contains(QStringLiteral("theme"))) << page->StatusText().toStdString();
    // The page takes changes after a failed load.
    Core::Async::WaitFor(page->ChooseThemeAsync(1));
    EXPECT_EQ(f.settings.Theme, AppColorTheme::Light);
}

// Each change is stored at once; the theme applies to the window after it
// is stored; the stepper's value stays within the range; the language note
// shows after a change and an alert tells when it applies. A failed write
// reaches the status line.
TEST(SettingsPageTest, StoresChanges)
{
    Fixture f;
    auto* page = f.OpenLoaded();

    Core::Async::WaitFor(page->ChooseThemeAsync(2));
    EXPECT_EQ(f.settings.Theme, AppColorTheme::Dark);
    EXPECT_EQ(f.applied, (QList<AppColorTheme>{AppColorTheme::Dark}));
    Core::Async::WaitFor(page->ChooseThemeAsync(7));
    EXPECT_EQ(f.applied.size(), 1);

    for (int seconds : {25, 30, 45, 10, 0}) {
        Core::Async::WaitFor(page->SetRefreshSecondsAsync(seconds));
    }
    EXPECT_EQ(f.settings.Writes.filter(QStringLiteral("refresh")),
              (QStringList{"refresh=25", "refresh=30", "refresh=10"}));

    Core::Async::WaitFor(page->SetServerLocationLookupAsync(false));
    EXPECT_FALSE(f.settings.Lookup);

    EXPECT_FALSE(page->LanguageNoteVisible());
    page->chooseLanguage(1);
    ASSERT_TRUE(Eventually([&] { return f.dialogs.IsOpen(); }));
    EXPECT_EQ(f.settings.Language, "de");
    EXPECT_TRUE(page->LanguageNoteVisible());
    EXPECT_FALSE(f.dialogs.IsQuestion());
    f.dialogs.answer(true);
    // Back to the first language: the note stays, the texts do not change.
    page->chooseLanguage(0);
    ASSERT_TRUE(Eventually([&] { return f.dialogs.IsOpen(); }));
    f.dialogs.answer(true);
    EXPECT_EQ(f.settings.Language, "en");
    EXPECT_TRUE(page->LanguageNoteVisible());

    f.settings.WritesFail = true;
    page->setServerLocationLookup(true);
    ASSERT_TRUE(Eventually([&] { return !page->StatusText().isEmpty(); }));
    EXPECT_EQ(page->StatusTone(), App::Theme::Tone::Danger);
}

// The lock goes on only after the account password unlocked once; a wrong
// password keeps it off and says so; turning it off takes no password.
TEST(SettingsPageTest, AppLockNeedsOneUnlock)
{
    Fixture f;
    auto* page = f.OpenLoaded();

    Core::Async::WaitFor(page->SetAppLockAsync(true));
    EXPECT_TRUE(page->AppLockPasswordShown());
    EXPECT_FALSE(page->AppLockEnabled());
    EXPECT_FALSE(f.settings.LockEnabled);

    for (const char* wrong : {"wrong", ""}) {
        Core::Async::WaitFor(page->ConfirmAppLockAsync(QString::fromLatin1(wrong)));
        EXPECT_FALSE(f.settings.LockEnabled) << wrong;
        EXPECT_FALSE(page->AppLockEnabled());
        EXPECT_TRUE(page->AppLockPasswordShown());
        EXPECT_TRUE(page->AppLockRefused());
    }

    Core::Async::WaitFor(page->ConfirmAppLockAsync(QStringLiteral("right")));
    EXPECT_TRUE(f.settings.LockEnabled);
    EXPECT_TRUE(page->AppLockEnabled());
    EXPECT_FALSE(page->AppLockPasswordShown());
    EXPECT_FALSE(page->AppLockRefused());
    EXPECT_EQ(f.auth.Prompts, 3);

    Core::Async::WaitFor(page->SetAppLockAsync(false));
    EXPECT_FALSE(f.settings.LockEnabled);
    EXPECT_FALSE(page->AppLockEnabled());
    EXPECT_EQ(f.auth.Prompts, 3);

    // Cancelled: nothing is stored and the field goes away.
    Core::Async::WaitFor(page->SetAppLockAsync(true));
    page->cancelAppLock();
    EXPECT_FALSE(page->AppLockPasswordShown());
    Core::Async::WaitFor(page->ConfirmAppLockAsync(QStringLiteral("right")));
    EXPECT_FALSE(f.settings.LockEnabled);

    // While a check runs a second one is not started.
    Core::Async::WaitFor(page->SetAppLockAsync(true));
    f.auth.Prompt.Closed = true;
    page->confirmAppLock(QStringLiteral("right"));
    ASSERT_TRUE(Eventually([&] { return f.auth.Prompt.Waiting() == 1; }));
    EXPECT_TRUE(page->AppLockBusy());
    page->confirmAppLock(QStringLiteral("right"));
    Settle();
    EXPECT_EQ(f.auth.Prompt.Waiting(), 1);
    f.auth.Prompt.Open();
    ASSERT_TRUE(Eventually([&] { return page->AppLockEnabled(); }));
    EXPECT_FALSE(page->AppLockBusy());
}

// The rows open their pages; the bottom bar its tabs and search.
TEST(SettingsPageTest, RowsOpenTheirPages)
{
    Fixture f;
    auto* page = f.OpenLoaded();
    page->openCredentials();
    page->openBackup();
    page->openNoIpAccount();
    page->openLicences();
    page->openTab(0);
    page->openSearch();
    EXPECT_EQ(f.routes.Taken, (QStringList{"credentials", "backup", "noIp", "licences", "tab:0", "search"}));
}

// A page closed while the load, the password check or the language alert
// waits is left alone and freed.
TEST(SettingsPageTest, ClosedMidway)
{
    {
        Fixture f;
        f.settings.Reads.Closed = true;
        auto* page = f.Open();
        ASSERT_TRUE(Eventually([&] { return f.settings.Reads.Waiting() == 1; }));
        EXPECT_TRUE(Tests::ClosePageMidway(*f.navigator, page, [&] { f.settings.Reads.Open(); }));
    }
    {
        Fixture f;
        f.auth.Availability.Closed = true;
        auto* page = f.Open();
        ASSERT_TRUE(Eventually([&] { return f.auth.Availability.Waiting() == 1; }));
        EXPECT_TRUE(Tests::ClosePageMidway(*f.navigator, page, [&] { f.auth.Availability.Open(); }));
    }
    {
        Fixture f;
        auto* page = f.OpenLoaded();
        Core::Async::WaitFor(page->SetAppLockAsync(true));
        f.auth.Prompt.Closed = true;
        page->confirmAppLock(QStringLiteral("right"));
        ASSERT_TRUE(Eventually([&] { return f.auth.Prompt.Waiting() == 1; }));
        EXPECT_TRUE(Tests::ClosePageMidway(*f.navigator, page, [&] { f.auth.Prompt.Open(); }));
        // What the user confirmed still holds.
        EXPECT_TRUE(f.settings.LockEnabled);
    }
    {
        Fixture f;
        auto* page = f.OpenLoaded();
        page->chooseLanguage(1);
        ASSERT_TRUE(Eventually([&] { return f.dialogs.IsOpen(); }));
        EXPECT_TRUE(Tests::ClosePageMidway(*f.navigator, page, {}));
        EXPECT_FALSE(f.dialogs.IsPending());
    }
}
