#pragma once

#include "app/framework/Navigator.h"
#include "app/framework/PageViewModel.h"
#include "core/async/AsyncLock.h"
#include "core/credentials/ICredentialMigrationService.h"
#include "core/sync/ICloudBackupSyncService.h"
#include "core/security/IBiometricAuthService.h"
#include "core/settings/IAppSettingsStore.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQmlIntegration>

#include <chrono>
#include <functional>
#include <memory>

namespace Tollgard::App::Shell {

class LockPageViewModel;

// The application object: the start-up credential migration and cloud
// restore, and the reactions to the window's lifecycle: Stopped arms the lock
// and pushes the encrypted backup to the cloud copy; Activated pulls a newer
// cloud copy and, when the lock is armed, shows the lock page modally over
// the shell. A lock check that fails shows the lock page.
//
// The push, the pull and the start-up restore take turns on one lock: a pull
// that imported while a push was uploading would either be overwritten by the
// stale upload or replace edits the upload had not carried yet. Besides the
// push on Stopped, every change of the synchronised data pushes once the
// changes have settled for PushDelay, so edits leave the device soon and a
// pull on the other device finds them instead of merging late.
class App : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made at start-up")

public:
    struct Services {
        Core::Settings::IAppSettingsStore& Settings;
        Core::Credentials::ICredentialMigrationService& Migration;
        Core::Sync::ICloudBackupSyncService& CloudSync;
        Core::Security::IBiometricAuthService& Authentication;
    };
    // Makes the backup page for a file handed over from outside (the settings
    // pages' Backup); unset, such a file stays pending.
    using BackupPageFactory = std::function<std::unique_ptr<Framework::PageViewModel>(QByteArray)>;

    App(Services services, Framework::Navigator& navigator, BackupPageFactory backupPage = {},
        QObject* parent = nullptr);

    // The window is up: starts the start-up migration (and restore) without
    // waiting for it. (The theme applies the stored colour theme when it is
    // installed into the engine, before the window exists.)
    void Start();
    void OnStopped();
    void OnActivated();
    // The synchronised data changed (an edit, an import): a push follows
    // once no further change came for the delay.
    void OnDataChanged();
    static constexpr std::chrono::milliseconds PushDelay{3000};
    void SetPushDelay(std::chrono::milliseconds delay);
    // The application is quitting: waits for the pushes already on their way
    // (closing the window stopped it), or else pushes once; either at most
    // for the bound.
    QCoro::Task<> QuitAsync(std::chrono::milliseconds bound);

    // Switches the application lock. Switching it on takes one successful
    // unlock with the password first, so that it is never on where it can
    // never be opened (a policy that denies, an account without a password);
    // switching it off takes nothing. True when the setting was stored.
    QCoro::Task<bool> SetLockEnabledAsync(bool enabled, QString password = {});

    bool IsLockPending() const { return m_lockPending; }
    bool IsLockScreenVisible() const { return m_lockScreenVisible; }

    // The tasks Start, OnStopped and OnActivated start; tests await them.
    QCoro::Task<> RunStartupMigrationsAsync();
    QCoro::Task<> PushCloudBackupIfEnabledAsync(Core::Async::CancellationToken token);
    QCoro::Task<> PullCloudBackupIfNewerAsync();
    QCoro::Task<> ShowLockScreenIfNeededAsync();

Q_SIGNALS:
    // Every task that ended with an error reports it here (nobody awaits them).
    void BackgroundFailure(QString what);

private:
    QCoro::Task<> RestoreFromCloudIfEmptyAsync();
    void ShowLockPage();
    void OnUnlocked();
    void ProcessPendingSharedImport();

    Services m_services;
    Framework::Navigator& m_navigator;
    BackupPageFactory m_backupPage;
    // Shared with the running tasks, which may outlive the application object
    // in tests.
    std::shared_ptr<Core::Async::AsyncLock> m_syncLock = std::make_shared<Core::Async::AsyncLock>();
    // Pushes started and not yet ended (waiting for their turn or uploading).
    std::shared_ptr<int> m_pushesRunning = std::make_shared<int>(0);
    bool m_lockPending = true;
    bool m_lockScreenVisible = false;
    bool m_lockCheckRunning = false;
    QTimer m_pushTimer;
    QPointer<LockPageViewModel> m_lockPage;
    Framework::Lifetime m_lifetime;
};

} // namespace Tollgard::App::Shell
