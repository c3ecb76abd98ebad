#include "app/shell/App.h"

#include "app/localization/AppStrings.h"
#include "app/shell/LockPageViewModel.h"
#include "app/shell/PendingSharedImport.h"

#include "core/async/EventLatch.h"

#include <QDateTime>
#include <QScopeGuard>

namespace Tollgard::App::Shell {
namespace {

// Runs a task nobody awaits; its failure ends only that task and is reported.
QCoro::Task<> Detach(QCoro::Task<> task, QPointer<App> app, const char* where)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        if (app) {
            Q_EMIT app->BackgroundFailure(
                QStringLiteral("%1: %2").arg(QLatin1String(where), QString::fromUtf8(error.what())));
        }
    }
}

using CloudImport = QCoro::Task<bool> (Core::Sync::ICloudBackupSyncService::*)(Core::Async::CancellationToken);

// One import from the cloud copy (the start-up restore or a pull), in its
// turn on the sync lock and only with cloud sync on; whatever it imported
// goes through the credential migration. Touches nothing of the application
// object, so it may finish after it.
QCoro::Task<> ImportInTurnAsync(App::Services services, std::shared_ptr<Core::Async::AsyncLock> lock,
                                CloudImport import)
{
    const bool enabled = co_await services.Settings.GetICloudSyncEnabledAsync();
    if (!enabled) {
        co_return;
    }
    auto held = co_await lock->LockAsync(Core::Async::CancellationToken::None());
    const bool imported = co_await (services.CloudSync.*import)(Core::Async::CancellationToken::None());
    // What a pull did is recorded like a push's outcome, so the status line
    // tells a merge, a refused copy or a failure (a folder that errs or
    // hangs); a pull that found nothing new is not.
    const auto outcome = services.CloudSync.LastReport().Outcome;
    using Core::Sync::CloudSyncOutcome;
    if (imported || outcome == CloudSyncOutcome::WrongPassphrase || outcome == CloudSyncOutcome::Unreadable ||
        outcome == CloudSyncOutcome::Failed || outcome == CloudSyncOutcome::NoPassphrase ||
        outcome == CloudSyncOutcome::NoFolder) {
        co_await services.Settings.SetICloudSyncStatusAsync(QDateTime::currentDateTimeUtc(), imported);
    }
    if (imported) {
        co_await services.Migration.MigrateAsync();
    }
}

} // namespace

App::App(Services services, Framework::Navigator& navigator, BackupPageFactory backupPage, QObject* parent)
    : QObject(parent), m_services(services), m_navigator(navigator), m_backupPage(std::move(backupPage))
{
    m_pushTimer.setSingleShot(true);
    m_pushTimer.setInterval(PushDelay);
    connect(&m_pushTimer, &QTimer::timeout, this, [this] {
        Detach(PushCloudBackupIfEnabledAsync(Core::Async::CancellationToken::None()), this, "cloud push");
    });
}

void App::OnDataChanged() { m_pushTimer.start(); }

void App::SetPushDelay(std::chrono::milliseconds delay) { m_pushTimer.setInterval(delay); }

void App::Start() { Detach(RunStartupMigrationsAsync(), this, "start-up migration"); }

void App::OnStopped()
{
    m_lockPending = true;
    Detach(PushCloudBackupIfEnabledAsync(Core::Async::CancellationToken::None()), this, "cloud push");
}

void App::OnActivated()
{
    Detach(PullCloudBackupIfNewerAsync(), this, "cloud pull");
    if (m_lockPending) {
        m_lockPending = false;
        Detach(ShowLockScreenIfNeededAsync(), this, "lock check");
    }
}

QCoro::Task<> App::QuitAsync(std::chrono::milliseconds bound)
{
    Core::Async::CancellationTokenSource deadline;
    deadline.CancelAfter(bound);
    try {
        if (*m_pushesRunning > 0) {
            // Closing the window stopped it, and that push (started after the
            // last possible edit) is on its way: wait for it, do not upload
            // the same state twice.
            auto lock = m_syncLock;
            auto held = co_await lock->LockAsync(deadline.Token());
        } else {
            // The push does not stop halfway (a copy is the old one or the
            // new one), and a hung folder may hold it longer than the bound:
            // it runs on its own, and quitting waits for it only that long.
            auto done = std::make_shared<Core::Async::EventLatch>();
            Detach(
                [](QCoro::Task<> push, std::shared_ptr<Core::Async::EventLatch> done) -> QCoro::Task<> {
                    const auto fire = qScopeGuard([&done] { done->Fire(1); });
                    co_await std::move(push);
                }(PushCloudBackupIfEnabledAsync(deadline.Token()), done),
                this, "cloud push");
            co_await done->WaitAsync(deadline.Token());
        }
    } catch (const Core::Async::OperationCanceledError&) {
        // Out of time: the next start pushes again at its first stop.
    } catch (const std::exception&) {
    }
}

QCoro::Task<> App::RunStartupMigrationsAsync()
{
    auto guard = m_lifetime.Token();
    co_await m_services.Migration.MigrateAsync();
    if (!guard) {
        co_return;
    }
    co_await RestoreFromCloudIfEmptyAsync();
}

QCoro::Task<> App::PushCloudBackupIfEnabledAsync(Core::Async::CancellationToken token)
{
    auto guard = m_lifetime.Token();
    auto services = m_services;
    const bool enabled = co_await services.Settings.GetICloudSyncEnabledAsync();
    if (!enabled || !guard) {
        co_return;
    }
    auto running = m_pushesRunning;
    ++*running;
    const auto done = qScopeGuard([running] { --*running; });
    auto lock = m_syncLock;
    auto held = co_await lock->LockAsync(token);
    const bool pushed = co_await services.CloudSync.PushAsync(token);
    // A push that found nothing new leaves the record of what last happened.
    if (services.CloudSync.LastReport().Outcome != Core::Sync::CloudSyncOutcome::UpToDate) {
        co_await services.Settings.SetICloudSyncStatusAsync(QDateTime::currentDateTimeUtc(), pushed);
    }
}

QCoro::Task<> App::RestoreFromCloudIfEmptyAsync()
{
    return ImportInTurnAsync(m_services, m_syncLock, &Core::Sync::ICloudBackupSyncService::TryRestoreIfEmptyAsync);
}

QCoro::Task<> App::PullCloudBackupIfNewerAsync()
{
    return ImportInTurnAsync(m_services, m_syncLock, &Core::Sync::ICloudBackupSyncService::TryPullIfNewerAsync);
}

QCoro::Task<> App::ShowLockScreenIfNeededAsync()
{
    // One check at a time: two quick stop-and-activate rounds must not stack
    // two lock pages.
    if (m_lockScreenVisible || m_lockCheckRunning) {
        co_return;
    }
    m_lockCheckRunning = true;
    auto guard = m_lifetime.Token();
    auto services = m_services;
    bool show = false;
    try {
        const bool enabled = co_await services.Settings.GetAppLockEnabledAsync();
        if (enabled && guard) {
            show = co_await services.Authentication.IsAvailableAsync();
        }
    } catch (const std::exception&) {
        // Fail closed: a lock that cannot be checked locks.
        show = true;
    }
    if (!guard) {
        co_return;
    }
    m_lockCheckRunning = false;
    if (show) {
        ShowLockPage();
    } else {
        ProcessPendingSharedImport();
    }
}

QCoro::Task<bool> App::SetLockEnabledAsync(bool enabled, QString password)
{
    auto services = m_services;
    if (enabled) {
        const bool available = co_await services.Authentication.IsAvailableAsync();
        if (!available) {
            co_return false;
        }
        const QString reason = Localization::Text("lock.enableReason");
        const bool unlocked = co_await services.Authentication.AuthenticateAsync(
            reason, std::move(password), Core::Async::CancellationToken::None());
        if (!unlocked) {
            co_return false;
        }
    }
    co_await services.Settings.SetAppLockEnabledAsync(enabled);
    co_return true;
}

void App::ShowLockPage()
{
    m_lockScreenVisible = true;
    auto page = std::make_unique<LockPageViewModel>(m_services.Authentication);
    connect(page.get(), &LockPageViewModel::Unlocked, this, &App::OnUnlocked);
    m_lockPage = static_cast<LockPageViewModel*>(m_navigator.PushModal(std::move(page)));
}

void App::OnUnlocked()
{
    m_lockScreenVisible = false;
    const auto modal = m_navigator.pages(Framework::Navigator::ModalStack);
    if (m_lockPage && !modal.isEmpty() && modal.back() == m_lockPage.data()) {
        m_navigator.PopModal();
    }
    m_lockPage = nullptr;
    ProcessPendingSharedImport();
}

void App::ProcessPendingSharedImport()
{
    auto& pending = PendingSharedImport::Bytes();
    if (!pending || !m_backupPage) {
        return;
    }
    auto bytes = std::exchange(pending, std::nullopt);
    m_navigator.Push(m_backupPage(std::move(*bytes)));
}

} // namespace Tollgard::App::Shell
