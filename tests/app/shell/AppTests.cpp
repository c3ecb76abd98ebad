#include "app/shell/App.h"
#include "app/shell/LockPageViewModel.h"
#include "app/shell/PendingSharedImport.h"
#include "core/async/WaitFor.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/support/QtPrinters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Tollgard;
using namespace std::chrono_literals;
using App::Framework::Navigator;
using App::Framework::PageViewModel;
using App::Shell::LockPageViewModel;
using Tests::Eventually;
using Tests::Settle;
using Tests::Wait;

namespace {

class TabPage : public PageViewModel {
public:
    QUrl PageUrl() const override { return {}; }
};

class BackupPage : public PageViewModel {
public:
    explicit BackupPage(QByteArray bytes) : Bytes(std::move(bytes)) {}
    QUrl PageUrl() const override { return {}; }
    QByteArray Bytes;
};

struct Fixture {
    QStringList journal;
    Tests::FakeSettings settings;
    Tests::FakeMigration migration{journal};
    Tests::FakeCloudSync cloud{journal};
    Tests::FakeAuthenticator auth;
    std::unique_ptr<Navigator> navigator;
    std::unique_ptr<App::Shell::App> app;
    int backupPagesOpened = 0;

    Fixture()
    {
        std::vector<std::unique_ptr<PageViewModel>> roots;
        roots.push_back(std::make_unique<TabPage>());
        navigator = std::make_unique<Navigator>(std::move(roots));
        navigator->SetWindowShown(true);
        app = std::make_unique<App::Shell::App>(App::Shell::App::Services{settings, migration, cloud, auth}, *navigator,
                                                [this](QByteArray bytes) {
                                                    ++backupPagesOpened;
                                                    return std::make_unique<BackupPage>(std::move(bytes));
                                                });
        App::Shell::PendingSharedImport::Bytes().reset();
    }
    ~Fixture()
    {
        App::Shell::PendingSharedImport::Bytes().reset();
        app.reset();
        Settle();
    }

    LockPageViewModel* LockPage() const
    {
        const auto modal = navigator->pages(Navigator::ModalStack);
        return modal.isEmpty() ? nullptr : qobject_cast<LockPageViewModel*>(modal.back());
    }
    void StopAndActivate()
    {
        app->OnStopped();
        app->OnActivated();
    }
};

} // namespace

// The first activation shows the lock page once, over the shell; further
// activations and stop-activate rounds add none; a successful unlock pops it
// and the shell's page is shown again.
TEST(AppTest, LockPageIsShownOnceAndRemovedByUnlock)
{
    Fixture f;
    f.settings.LockEnabled = true;
    EXPECT_TRUE(f.app->IsLockPending());

    f.app->Start();
    f.app->OnActivated();
    ASSERT_TRUE(Eventually([&] { return f.LockPage() != nullptr; }));
    EXPECT_FALSE(f.app->IsLockPending());
    EXPECT_TRUE(f.app->IsLockScreenVisible());
    EXPECT_EQ(f.navigator->ShownPage(), f.LockPage());

    f.app->OnActivated();
    f.StopAndActivate();
    f.StopAndActivate();
    Settle();
    EXPECT_EQ(f.navigator->ModalDepth(), 1);
    EXPECT_FALSE(f.app->IsLockPending());

    Core::Async::WaitFor(f.LockPage()->TryUnlockAsync(QStringLiteral("right")));
    Settle();
    EXPECT_EQ(f.navigator->ModalDepth(), 0);
    EXPECT_FALSE(f.app->IsLockScreenVisible());
    EXPECT_EQ(f.navigator->ShownPage(), f.navigator->Root(0));

    // The next stop arms the lock again.
    f.StopAndActivate();
    EXPECT_TRUE(Eventually([&] { return f.LockPage() != nullptr; }));
}

// The lock goes on only after one successful unlock, so it is never on where
// nobody can open it (no authentication, a refused or empty password); it
// goes off without one.
TEST(AppTest, EnablingTheLockTakesOneSuccessfulUnlock)
{
    struct Case {
        const char* name;
        bool available;
        const char* password;
        bool stored;
    };
    const Case cases[] = {
        {"right password", true, "right", true},
        {"wrong password", true, "wrong", false},
        {"empty password", true, "", false},
        {"no authentication", false, "right", false},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.auth.Available = c.available;
        const bool stored = Core::Async::WaitFor(f.app->SetLockEnabledAsync(true, QString::fromLatin1(c.password)));
        EXPECT_EQ(stored, c.stored) << c.name;
        EXPECT_EQ(f.settings.LockEnabled, c.stored) << c.name;
    }
    Fixture f;
    f.settings.LockEnabled = true;
    EXPECT_TRUE(Core::Async::WaitFor(f.app->SetLockEnabledAsync(false)));
    EXPECT_FALSE(f.settings.LockEnabled);
    EXPECT_EQ(f.auth.Prompts, 0);
}

// Two stop-activate rounds while the first lock check still waits for the
// authenticator: one check runs, one lock page appears.
TEST(AppTest, OverlappingLockChecksShowOneLockPage)
{
    Fixture f;
    f.settings.LockEnabled = true;
    f.auth.Availability.Closed = true;
    f.app->OnActivated();
    f.StopAndActivate();
    f.StopAndActivate();
    Settle();
    EXPECT_EQ(f.auth.Availability.Waiting(), 1);
    f.auth.Availability.Open();
    ASSERT_TRUE(Eventually([&] { return f.LockPage() != nullptr; }));
    Settle();
    EXPECT_EQ(f.navigator->ModalDepth(), 1);
}

// Whether a lock page appears, and when a backup file handed over from
// outside opens: at once without a lock, only after unlocking with one.
// A lock check that fails locks.
TEST(AppTest, LockDecisionAndPendingBackupFile)
{
    struct Case {
        const char* name;
        bool lockEnabled;
        bool available;
        bool lockReadFails;
        bool availabilityFails;
        bool expectLock;
    };
    const Case cases[] = {
        {"lock off", false, true, false, false, false},
        {"no owner authentication", true, false, false, false, false},
        {"lock on", true, true, false, false, true},
        {"lock setting unreadable", false, true, true, false, true},
        {"authentication check fails", true, true, false, true, true},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.settings.LockEnabled = c.lockEnabled;
        f.settings.LockReadFails = c.lockReadFails;
        f.auth.Available = c.available;
        f.auth.AvailabilityFails = c.availabilityFails;
        App::Shell::PendingSharedImport::Bytes() = QByteArray("backup");

        f.app->OnActivated();
        Settle();
        EXPECT_EQ(f.LockPage() != nullptr, c.expectLock) << c.name;
        if (c.expectLock) {
            EXPECT_EQ(f.backupPagesOpened, 0) << c.name;
            Core::Async::WaitFor(f.LockPage()->TryUnlockAsync(QStringLiteral("right")));
            Settle();
        }
        EXPECT_EQ(f.backupPagesOpened, 1) << c.name;
        EXPECT_FALSE(App::Shell::PendingSharedImport::Bytes().has_value()) << c.name;
        ASSERT_EQ(f.navigator->Depth(0), 2) << c.name;
        EXPECT_EQ(static_cast<BackupPage*>(f.navigator->pages(0).back())->Bytes, "backup") << c.name;

        // Handed over once, opened once.
        f.StopAndActivate();
        Settle();
        if (auto* lock = f.LockPage()) {
            Core::Async::WaitFor(lock->TryUnlockAsync(QStringLiteral("right")));
            Settle();
        }
        EXPECT_EQ(f.backupPagesOpened, 1) << c.name;
    }
}

// Start-up: migration, then the restore from the cloud copy, and a second
// migration only when the restore imported. A failed migration skips the
// restore and is reported, not raised.
TEST(AppTest, StartupMigratesThenRestores)
{
    {
        Fixture f;
        f.settings.CloudSyncEnabled = true;
        f.cloud.RestoreImports = true;
        Core::Async::WaitFor(f.app->RunStartupMigrationsAsync());
        EXPECT_EQ(f.journal, (QStringList{"migrate", "restore", "migrate"}));
    }
    {
        Fixture f;
        f.settings.CloudSyncEnabled = true;
        Core::Async::WaitFor(f.app->RunStartupMigrationsAsync());
        EXPECT_EQ(f.journal, (QStringList{"migrate", "restore"}));
    }
    {
        Fixture f;
        f.settings.CloudSyncEnabled = true;
        f.migration.Fails = true;
        QSignalSpy failures(f.app.get(), &App::Shell::App::BackgroundFailure);
        f.app->Start();
        ASSERT_TRUE(Eventually([&] { return failures.size() == 1; }));
        EXPECT_EQ(f.journal, QStringList{"migrate"});
    }
}

// With cloud sync off nothing is pushed, pulled or restored and no status is
// written; with it on, a push's outcome is recorded with its time, failures
// included.
TEST(AppTest, CloudSyncRunsOnlyWhenEnabledAndRecordsPushes)
{
    {
        Fixture f;
        f.app->Start();
        f.StopAndActivate();
        Settle();
        EXPECT_EQ(f.journal, QStringList{"migrate"});
        EXPECT_FALSE(f.settings.Status.has_value());
    }
    {
        Fixture f;
        f.settings.CloudSyncEnabled = true;
        f.cloud.PushSucceeds = false;
        const auto before = QDateTime::currentDateTimeUtc();
        f.app->OnStopped();
        ASSERT_TRUE(Eventually([&] { return f.settings.Status.has_value(); }));
        EXPECT_FALSE(f.settings.Status->Succeeded);
        ASSERT_TRUE(f.settings.Status->Time);
        EXPECT_GE(*f.settings.Status->Time, before);
        EXPECT_EQ(f.settings.Status->Time->timeSpec(), Qt::UTC);
    }
}

// Changes of the synchronised data push once they have settled: a burst of
// changes makes one push, and none with sync off.
TEST(AppTest, ChangesPushSoonAfterThemselves)
{
    for (const bool enabled : {false, true}) {
        Fixture f;
        f.settings.CloudSyncEnabled = enabled;
        f.app->SetPushDelay(50ms);
        for (int i = 0; i < 5; ++i) {
            f.app->OnDataChanged();
        }
        if (enabled) {
            ASSERT_TRUE(Eventually([&] { return f.journal.size() >= 2; }));
        }
        Wait(300ms);
        EXPECT_EQ(f.journal, enabled ? (QStringList{"push", "push done"}) : QStringList());
    }
}

// A pull that starts while a push uploads waits for it, so it can neither
// import under the upload nor be overwritten by a stale one; the start-up
// restore takes its turn the same way.
TEST(AppTest, PushPullAndRestoreTakeTurns)
{
    Fixture f;
    f.settings.CloudSyncEnabled = true;
    f.cloud.PushGate.Closed = true;
    f.cloud.PullImports = true;

    f.app->OnStopped();
    f.app->OnActivated();
    f.app->Start();
    Settle();
    EXPECT_EQ(f.journal, (QStringList{"push", "migrate"}));

    f.cloud.PushGate.Open();
    ASSERT_TRUE(Eventually([&] { return f.journal.size() >= 7; }));
    EXPECT_EQ(f.journal, (QStringList{"push", "migrate", "push done", "pull", "pull done", "migrate", "restore"}));
}

// Quitting pushes and waits for it, but no longer than the bound; when
// closing the window already started a push, quitting waits for that one
// instead of uploading the same state again.
TEST(AppTest, QuitPushesWithinItsBound)
{
    {
        Fixture f;
        f.settings.CloudSyncEnabled = true;
        Core::Async::WaitFor(f.app->QuitAsync(5s));
        EXPECT_EQ(f.journal, (QStringList{"push", "push done"}));
        ASSERT_TRUE(f.settings.Status.has_value());
        EXPECT_TRUE(f.settings.Status->Succeeded);
    }
    {
        Fixture f;
        f.settings.CloudSyncEnabled = true;
        f.cloud.PushGate.Closed = true;
        f.app->OnStopped();
        Settle();
        auto quit = f.app->QuitAsync(5s);
        Settle();
        f.cloud.PushGate.Open();
        Core::Async::WaitFor(std::move(quit));
        EXPECT_EQ(f.journal, (QStringList{"push", "push done"}));
        EXPECT_TRUE(f.settings.Status.has_value());
    }
    {
        Fixture f;
        f.settings.CloudSyncEnabled = true;
        f.cloud.PushGate.Closed = true;
        f.app->OnStopped();
        Settle();
        QElapsedTimer timer;
        timer.start();
        Core::Async::WaitFor(f.app->QuitAsync(200ms));
        EXPECT_LT(timer.elapsed(), 30'000) << "quitting with a 200 ms bound waited that long for a hung push";
        EXPECT_EQ(f.journal, QStringList{"push"});
        f.cloud.PushGate.Open();
        Settle();
    }
    {
        // The push quitting starts hangs (a folder that stopped answering)
        // and does not stop when asked: quitting still ends at its bound.
        Fixture f;
        f.settings.CloudSyncEnabled = true;
        f.cloud.PushGate.Closed = true;
        f.cloud.PushIgnoresCancel = true;
        QElapsedTimer timer;
        timer.start();
        Core::Async::WaitFor(f.app->QuitAsync(200ms));
        EXPECT_LT(timer.elapsed(), 30'000) << "quitting with a 200 ms bound waited that long for a hung push";
        EXPECT_EQ(f.journal, QStringList{"push"});
        f.cloud.PushGate.Open();
        Settle();
    }
}

// A pull that failed (a folder that errs or hangs) or was refused is
// recorded as a failed synchronisation, so the status line tells it; one
// that found nothing new records nothing.
TEST(AppTest, AFailedPullIsRecorded)
{
    using Core::Sync::CloudSyncOutcome;
    for (const auto outcome : {CloudSyncOutcome::Failed, CloudSyncOutcome::WrongPassphrase,
                               CloudSyncOutcome::NoPassphrase, CloudSyncOutcome::NothingToDo}) {
        SCOPED_TRACE(static_cast<int>(outcome));
        Fixture f;
        f.settings.CloudSyncEnabled = true;
        f.cloud.Report = {outcome};
        Core::Async::WaitFor(f.app->PullCloudBackupIfNewerAsync());
        if (outcome == CloudSyncOutcome::NothingToDo) {
            EXPECT_FALSE(f.settings.Status.has_value());
            continue;
        }
        ASSERT_TRUE(f.settings.Status.has_value());
        EXPECT_FALSE(f.settings.Status->Succeeded);
    }
}
