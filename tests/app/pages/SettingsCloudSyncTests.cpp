#include "app/framework/DialogService.h"
#include "app/framework/Navigator.h"
#include "app/localization/AppStrings.h"
#include "app/pages/settings/SettingsViewModel.h"
#include "core/async/WaitFor.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingRoutes.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTimeZone>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Framework::Navigator;
using App::Framework::PageViewModel;
using App::Pages::SettingsViewModel;
using Core::Settings::CloudSyncStatus;
using Core::Async::WaitFor;
using Tone = App::Theme::Tone;

namespace {

class TabPage : public PageViewModel {
public:
    QUrl PageUrl() const override { return {}; }
};

// The settings page with a scripted cloud service, its questions answered
// from a script.
struct Fixture {
    QStringList journal;
    Tests::FakeSettings settings;
    Tests::FakeCloudSync cloud{journal};
    Tests::FakeAuthenticator auth;
    App::Framework::DialogService dialogs;
    Tests::RecordingRoutes routes;
    std::unique_ptr<Navigator> navigator;
    bool replace = true;
    int questions = 0;

    Fixture()
    {
        std::vector<std::unique_ptr<PageViewModel>> roots;
        roots.push_back(std::make_unique<TabPage>());
        navigator = std::make_unique<Navigator>(std::move(roots));
        navigator->SetWindowShown(true);
        QObject::connect(&dialogs, &App::Framework::DialogService::changed, &dialogs, [this] {
            if (dialogs.IsOpen()) {
                ++questions;
                journal.append(QStringLiteral("asked"));
                dialogs.answer(replace);
            }
        });
    }

    SettingsViewModel* Open()
    {
        App::Pages::SettingsServices services{settings, auth, dialogs, {}, {}, &cloud};
        auto* page = static_cast<SettingsViewModel*>(
            navigator->Push(std::make_unique<SettingsViewModel>(std::move(services), routes)));
        EXPECT_TRUE(Tests::Eventually([&] { return page->Loaded(); }));
        return page;
    }
};

QString LocalText(const QDateTime& utc) { return QLocale().toString(utc.toLocalTime(), QLocale::ShortFormat); }

} // namespace

// The section shows the stored switch and the last recorded push, whether
// or not synchronisation is on.
TEST(SettingsCloudSyncTest, LoadsSwitchAndLastPush)
{
    const QDateTime when(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC);
    struct Case {
        bool enabled;
        std::optional<CloudSyncStatus> status;
        QString text;
        Tone tone;
    };
    const Case cases[] = {
        {true, std::nullopt, QString(), Tone::None},
        {true, CloudSyncStatus{when, true}, QStringLiteral("Last synchronised %1.").arg(LocalText(when)),
         Tone::Success},
        {false, CloudSyncStatus{when, false},
         QStringLiteral("The last synchronisation, %1, failed.").arg(LocalText(when)), Tone::Danger},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.settings.CloudSyncEnabled = c.enabled;
        f.settings.Status = c.status;
        auto* page = f.Open();
        EXPECT_TRUE(page->CloudSync()->CloudSyncAvailable());
        EXPECT_EQ(page->CloudSync()->CloudSyncEnabled(), c.enabled);
        EXPECT_TRUE(page->CloudSync()->HasPassphrase());
        EXPECT_EQ(page->CloudSync()->CloudSyncStatusText(), c.text);
        EXPECT_EQ(page->CloudSync()->CloudSyncStatusTone(), static_cast<int>(c.tone));
        EXPECT_TRUE(f.journal.isEmpty());
    }
}

// On stores the flag, pushes and records the outcome; a failed push says
// why on the page and stays on; off removes the cloud copy and hides the line.
// A wrong passphrase is told by the sync's outcome and worded in the user's
// language, never with the service's English.
TEST(SettingsCloudSyncTest, WrongPassphraseInGerman)
{
    struct German {
        ~German() { App::Localization::AppStrings::Apply(App::Localization::AppStrings::DefaultLanguage); }
    } german;
    App::Localization::AppStrings::Apply(QStringLiteral("de"));
    Fixture f;
    auto* page = f.Open();
    f.cloud.PushSucceeds = false;
    f.cloud.Report = {
        Core::Sync::CloudSyncOutcome::WrongPassphrase,
        Core::Failure(Core::FailureKind::InvalidInput,
                      QStringLiteral("The cloud backup cannot be opened with this device's passphrase."))};
    WaitFor(page->CloudSync()->SetCloudSyncAsync(true));
    EXPECT_EQ(page->CloudSync()->CloudSyncStatusTone(), static_cast<int>(Tone::Danger));
    EXPECT_TRUE(page->CloudSync()->CloudSyncStatusText().endsWith(
        QStringLiteral("Die Cloud-Sicherung lässt sich mit der Synchronisierungs-Passphrase dieses Geräts nicht "
                       "öffnen. Geben Sie die Passphrase Ihrer anderen Geräte ein; die Cloud-Sicherung blieb, wie "
                       "sie war.")))
        << page->CloudSync()->CloudSyncStatusText().toStdString();
    EXPECT_FALSE(page->CloudSync()->CloudSyncStatusText().contains(QStringLiteral("cloud backup")));
}

TEST(SettingsCloudSyncTest, OnAndOff)
{
    Fixture f;
    auto* page = f.Open();
    WaitFor(page->CloudSync()->SetCloudSyncAsync(true));
    EXPECT_TRUE(f.settings.CloudSyncEnabled);
    ASSERT_TRUE(f.settings.Status && f.settings.Status->Time);
    EXPECT_TRUE(f.settings.Status->Succeeded);
    EXPECT_LE(f.settings.Status->Time->secsTo(QDateTime::currentDateTimeUtc()), 5);
    EXPECT_EQ(page->CloudSync()->CloudSyncStatusTone(), static_cast<int>(Tone::Success));
    EXPECT_TRUE(page->StatusText().isEmpty());

    f.cloud.PushSucceeds = false;
    f.cloud.Report = {Core::Sync::CloudSyncOutcome::NoPassphrase,
                      Core::Failure(Core::FailureKind::InvalidInput,
                                    QStringLiteral("Cloud synchronisation needs the synchronisation passphrase."))};
    WaitFor(page->CloudSync()->SetCloudSyncAsync(false));
    WaitFor(page->CloudSync()->SetCloudSyncAsync(true));
    EXPECT_TRUE(page->CloudSync()->CloudSyncEnabled());
    EXPECT_TRUE(f.settings.CloudSyncEnabled);
    EXPECT_FALSE(f.settings.Status->Succeeded);
    EXPECT_EQ(page->CloudSync()->CloudSyncStatusTone(), static_cast<int>(Tone::Danger));
    EXPECT_EQ(page->CloudSync()->CloudSyncStatusText(),
              QStringLiteral("The last synchronisation, %1, failed. Cloud synchronisation needs the synchronisation "
                             "passphrase. Enter it on this device.")
                  .arg(LocalText(*f.settings.Status->Time)));

    WaitFor(page->CloudSync()->SetCloudSyncAsync(false));
    EXPECT_FALSE(f.settings.CloudSyncEnabled);
    EXPECT_TRUE(page->CloudSync()->CloudSyncStatusText().isEmpty());
    // The record stays for the next opening.
    EXPECT_TRUE(f.settings.Status.has_value());
    EXPECT_EQ(f.journal, (QStringList{"push", "push done", "clear", "push", "push done", "clear"}));

    // A removal that fails is shown.
    f.cloud.ClearFails = true;
    WaitFor(page->CloudSync()->SetCloudSyncAsync(true));
    page->CloudSync()->setCloudSync(false);
    ASSERT_TRUE(Tests::Eventually([&] { return !page->CloudSync()->CloudSyncBusy(); }));
    EXPECT_EQ(page->StatusText(), QStringLiteral("Something went wrong. Details: cloud folder is read-only"));
    EXPECT_EQ(page->StatusTone(), Tone::Danger);
}

// The line follows every outcome as it is reported, whoever ran it: the
// application's pushes and pulls in the background, or another device's
// answer that this device's next pull took in. A run that found nothing new
// leaves the line as it was.
TEST(SettingsCloudSyncTest, TheLineTellsEachOutcomeAsItHappens)
{
    using Core::Sync::CloudSyncOutcome;
    using Core::Sync::CloudSyncReport;
    Fixture f;
    f.settings.CloudSyncEnabled = true;
    auto* page = f.Open();
    EXPECT_TRUE(page->CloudSync()->CloudSyncStatusText().isEmpty());
    struct Case {
        CloudSyncReport report;
        QString text; // %1: the time
        Tone tone;
    };
    const Case cases[] = {
        {{CloudSyncOutcome::Pushed}, QStringLiteral("Pushed this device's data, %1."), Tone::Success},
        {{CloudSyncOutcome::NothingToDo}, QStringLiteral("Pushed this device's data, %1."), Tone::Success},
        {{.Outcome = CloudSyncOutcome::Imported, .FromOtherDevice = 4, .DeletedByOtherDevice = 2},
         QStringLiteral("Took in the other devices' data, %1: 4 new or changed records, 2 deleted on another device."),
         Tone::Success},
        {{.Outcome = CloudSyncOutcome::Imported, .FromOtherDevice = 1},
         QStringLiteral("Took in the other devices' data, %1: 1 new or changed record, 0 deleted on another device."),
         Tone::Success},
        {{.Outcome = CloudSyncOutcome::Merged,
          .FromOtherDevice = 2,
          .DeletedByOtherDevice = 1,
          .KeptTwice = 2,
          .KeptTwiceNames = {"nas", "router"}},
         QStringLiteral("Merged with the other devices' data, %1: 2 records came in, 1 was deleted on another "
                        "device, 2 changed on two devices and kept twice. Kept twice: ") +
             QLocale().createSeparatedList({QStringLiteral("\"nas\""), QStringLiteral("\"router\"")}) +
             QStringLiteral("."),
         Tone::Success},
        {{.Outcome = CloudSyncOutcome::UpToDate, .DamagedCopies = {"tollgard-backup.0a1b.bin"}},
         QStringLiteral("Up to date, %1: nothing new to push. A copy in the folder is damaged and was left as it is: "
                        "\"tollgard-backup.0a1b.bin\"."),
         Tone::Warning},
        {{.Outcome = CloudSyncOutcome::NothingToDo, .DamagedCopies = {"tollgard-backup.0a1b.bin"}},
         QStringLiteral("Last synchronised %1. A copy in the folder is damaged and was left as it is: "
                        "\"tollgard-backup.0a1b.bin\"."),
         Tone::Warning},
        {{CloudSyncOutcome::UpToDate}, QStringLiteral("Up to date, %1: nothing new to push."), Tone::Success},
        {{CloudSyncOutcome::Failed,
          Core::Failure(Core::FailureKind::TimedOut, QStringLiteral("Cloud synchronisation failed: The folder "
                                                                    "/mnt/cloud did not answer within 20 seconds"))},
         QStringLiteral("The last synchronisation, %1, failed. Something went wrong. Details: Cloud synchronisation "
                        "failed: The folder /mnt/cloud did not answer within 20 seconds"),
         Tone::Danger},
        // A reason the folder stated stands where the library's words would.
        {{CloudSyncOutcome::Failed,
          Core::Failure(Core::FailureKind::Failed, QStringLiteral("Cloud synchronisation failed: /mnt/cloud"),
                        Core::UserText::Reason("cloud.notAFolder", {QStringLiteral("/mnt/cloud")}))},
         QStringLiteral("The last synchronisation, %1, failed. Something went wrong. Details: /mnt/cloud is not a "
                        "folder."),
         Tone::Danger},
        {{CloudSyncOutcome::Failed},
         QStringLiteral("The last synchronisation, %1, failed. The backup could not be put into the cloud folder."),
         Tone::Danger},
        {{CloudSyncOutcome::WrongPassphrase,
          Core::Failure(Core::FailureKind::InvalidInput, QStringLiteral("Another passphrase seals the copy."))},
         QStringLiteral("The last synchronisation, %1, failed. The cloud backup cannot be opened with this device's "
                        "synchronisation passphrase. Enter the passphrase used on your other devices; the cloud "
                        "backup was left as it is."),
         Tone::Danger},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.report.Outcome));
        const QString before = LocalText(QDateTime::currentDateTimeUtc());
        f.cloud.Tell(c.report);
        const QString after = LocalText(QDateTime::currentDateTimeUtc());
        const QString shown = page->CloudSync()->CloudSyncStatusText();
        EXPECT_TRUE(shown == c.text.arg(before) || shown == c.text.arg(after)) << shown.toStdString();
        EXPECT_EQ(page->CloudSync()->CloudSyncStatusTone(), static_cast<int>(c.tone));
    }
    // Off, the line stays hidden whatever is reported.
    WaitFor(page->CloudSync()->SetCloudSyncAsync(false));
    f.cloud.Tell({CloudSyncOutcome::Pushed});
    EXPECT_TRUE(page->CloudSync()->CloudSyncStatusText().isEmpty());
}

// A cloud copy this device has not applied is never replaced unasked: the
// page offers the three ways to join it and stores nothing until one is
// chosen; cancelled, the switch goes back off and nothing is removed.
TEST(SettingsCloudSyncTest, OffersThreeWaysToJoinAnotherDevicesCopy)
{
    for (const int how : {-1, 0, 1, 2}) {
        SCOPED_TRACE(how);
        Fixture f;
        f.cloud.UnappliedCopy = true;
        auto* page = f.Open();
        WaitFor(page->CloudSync()->SetCloudSyncAsync(true));
        EXPECT_TRUE(page->CloudSync()->CloudJoinVisible());
        EXPECT_FALSE(f.settings.CloudSyncEnabled);
        EXPECT_EQ(page->StatusText(),
                  QStringLiteral("The shared folder holds another device's data. Choose how to join it."));
        EXPECT_TRUE(f.journal.isEmpty());
        if (how < 0) {
            page->CloudSync()->cancelCloudJoin();
            EXPECT_FALSE(page->CloudSync()->CloudSyncEnabled());
            EXPECT_EQ(page->StatusText(),
                      QStringLiteral("Cloud synchronisation stays off; the cloud backup was not changed."));
            // Turning it off afterwards does not delete the copy it kept.
            WaitFor(page->CloudSync()->SetCloudSyncAsync(false));
            EXPECT_TRUE(f.journal.isEmpty());
            continue;
        }
        // A merge that kept one device's No-IP account as a credential says so.
        const QString copy = how == 1 ? QStringLiteral("No-IP account h (conflicting copy)") : QString();
        f.cloud.Report = {.Outcome = Core::Sync::CloudSyncOutcome::Merged,
                          .FromOtherDevice = 3,
                          .KeptTwice = 1,
                          .NoIpAccountCopy = copy};
        WaitFor(page->CloudSync()->JoinCloudAsync(how));
        EXPECT_FALSE(page->CloudSync()->CloudJoinVisible());
        EXPECT_TRUE(f.settings.CloudSyncEnabled);
        EXPECT_EQ(f.journal, QStringList{QStringLiteral("join %1").arg(how)});
        ASSERT_TRUE(f.settings.Status && f.settings.Status->Time);
        EXPECT_EQ(page->CloudSync()->CloudSyncStatusText(),
                  QStringLiteral("Merged with the other devices' data, %1: 3 records came in, 0 were deleted on "
                                 "another device, 1 changed on two devices and kept twice.")
                          .arg(LocalText(*f.settings.Status->Time)) +
                      (copy.isEmpty() ? QString()
                                      : QStringLiteral(" The No-IP account was changed on two devices at the same "
                                                       "time: one of them stays the account, the other's user name "
                                                       "and password are kept in the credentials as \"%1\".")
                                            .arg(copy)));
    }
}

// The switch stays off until the shared folder is chosen; a chosen folder is
// stored, and with sync on the new folder is synchronised at once.
TEST(SettingsCloudSyncTest, FolderComesFirst)
{
    Fixture f;
    f.cloud.FolderPath.clear();
    auto* page = f.Open();
    EXPECT_FALSE(page->CloudSync()->CloudFolderChosen());
    WaitFor(page->CloudSync()->SetCloudSyncAsync(true));
    EXPECT_FALSE(page->CloudSync()->CloudSyncEnabled());
    EXPECT_FALSE(f.settings.CloudSyncEnabled);
    EXPECT_EQ(page->StatusText(), QStringLiteral("Choose the shared folder first."));
    EXPECT_TRUE(f.journal.isEmpty());

    WaitFor(page->CloudSync()->ChooseCloudFolderAsync(QUrl::fromLocalFile(QStringLiteral("/home/me/Sync/tollgard"))));
    EXPECT_EQ(f.cloud.FolderPath, QStringLiteral("/home/me/Sync/tollgard"));
    EXPECT_EQ(page->CloudSync()->CloudFolder(), QStringLiteral("/home/me/Sync/tollgard"));
    EXPECT_TRUE(f.journal.isEmpty());
    WaitFor(page->CloudSync()->SetCloudSyncAsync(true));
    EXPECT_TRUE(f.settings.CloudSyncEnabled);
    WaitFor(page->CloudSync()->ChooseCloudFolderAsync(QUrl::fromLocalFile(QStringLiteral("/mnt/share"))));
    EXPECT_EQ(f.journal, (QStringList{"push", "push done", "push", "push done"}));
}

// Switching off is stored at once, even when the page closes while an
// earlier push still runs.
TEST(SettingsCloudSyncTest, OffIsStoredWhenThePageClosesMidRun)
{
    Fixture f;
    auto* page = f.Open();
    f.cloud.PushGate.Closed = true;
    page->CloudSync()->setCloudSync(true);
    ASSERT_TRUE(Tests::Eventually([&] { return f.cloud.PushGate.Waiting() == 1; }));
    EXPECT_TRUE(f.settings.CloudSyncEnabled);
    page->CloudSync()->setCloudSync(false);
    EXPECT_TRUE(Tests::ClosePageMidway(*f.navigator, page, [&] { f.cloud.PushGate.Open(); }));
    EXPECT_FALSE(f.settings.CloudSyncEnabled);
}

// Flips take turns: an off flipped while a push runs removes the copy only
// after that push ended; a flip back before its turn came does nothing.
TEST(SettingsCloudSyncTest, RunsTakeTurns)
{
    Fixture f;
    auto* page = f.Open();
    f.cloud.PushGate.Closed = true;
    page->CloudSync()->setCloudSync(true);
    ASSERT_TRUE(Tests::Eventually([&] { return f.cloud.PushGate.Waiting() == 1; }));
    page->CloudSync()->setCloudSync(false);
    Tests::Settle();
    EXPECT_EQ(f.journal, QStringList{"push"});
    f.cloud.PushGate.Open();
    ASSERT_TRUE(Tests::Eventually([&] { return !page->CloudSync()->CloudSyncBusy(); }));
    EXPECT_EQ(f.journal, (QStringList{"push", "push done", "clear"}));
    EXPECT_FALSE(f.settings.CloudSyncEnabled);
    EXPECT_TRUE(page->CloudSync()->CloudSyncStatusText().isEmpty());

    f.journal.clear();
    f.cloud.PushGate.Closed = true;
    page->CloudSync()->setCloudSync(true);
    ASSERT_TRUE(Tests::Eventually([&] { return f.cloud.PushGate.Waiting() == 1; }));
    page->CloudSync()->setCloudSync(false);
    page->CloudSync()->setCloudSync(true);
    f.cloud.PushGate.Open();
    ASSERT_TRUE(Tests::Eventually([&] { return !page->CloudSync()->CloudSyncBusy(); }));
    // The off was stored at once, so the last on stores and pushes again
    // (a push with nothing new writes nothing); nothing was removed.
    EXPECT_EQ(f.journal, (QStringList{"push", "push done", "push", "push done"}));
    EXPECT_TRUE(f.settings.CloudSyncEnabled);
}

// The passphrase: a blank one is refused with the reason, a good one is
// stored and the field may forget it.
TEST(SettingsCloudSyncTest, Passphrase)
{
    Fixture f;
    f.cloud.Passphrase.clear();
    auto* page = f.Open();
    EXPECT_FALSE(page->CloudSync()->HasPassphrase());
    QSignalSpy saved(page->CloudSync(), &App::Pages::CloudSyncViewModel::passphraseSaved);
    page->CloudSync()->setPassphrase(QStringLiteral("   "));
    ASSERT_TRUE(Tests::Eventually([&] { return !page->StatusText().isEmpty(); }));
    EXPECT_EQ(page->StatusText(), QStringLiteral("The synchronisation passphrase must not be blank."));
    EXPECT_FALSE(page->CloudSync()->HasPassphrase());
    EXPECT_EQ(saved.count(), 0);
    WaitFor(page->CloudSync()->SetPassphraseAsync(QStringLiteral("correct horse")));
    EXPECT_TRUE(page->CloudSync()->HasPassphrase());
    EXPECT_EQ(f.cloud.Passphrase, QStringLiteral("correct horse"));
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(page->StatusText(), QStringLiteral("Synchronisation passphrase saved."));
}

// Closing the settings page during a push: the outcome is still recorded,
// and nothing touches the page.
TEST(SettingsCloudSyncTest, ClosedDuringPush)
{
    Fixture f;
    auto* page = f.Open();
    f.cloud.PushGate.Closed = true;
    page->CloudSync()->setCloudSync(true);
    ASSERT_TRUE(Tests::Eventually([&] { return f.cloud.PushGate.Waiting() == 1; }));
    EXPECT_TRUE(Tests::ClosePageMidway(*f.navigator, page, [&] { f.cloud.PushGate.Open(); }));
    EXPECT_TRUE(f.settings.Status.has_value());
}
