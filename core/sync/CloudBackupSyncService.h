#pragma once

#include "core/async/AsyncLock.h"
#include "core/endpoints/IEndpointStore.h"
#include "core/backup/IBackupService.h"
#include "core/sync/ICloudBackupSyncService.h"
#include "core/sync/ICloudSyncBaseStore.h"
#include "core/sync/ISynchronizableKeyStore.h"
#include "core/sync/IUbiquitousValueStore.h"
#include "core/settings/IAppSettingsStore.h"

#include <memory>

namespace Tollgard::Core::Sync {

// The application starts push, pull and restore without awaiting them, so
// they may overlap; one lock runs them one at a time, so a pull never records
// what it merged over a push that is still writing, and two restores never
// both import. The merge itself reads and writes the device's data under the
// data lock that every store write takes (IBackupService::UpdateAsync), so a
// save made while a sync runs is either merged or kept for the next one. A
// push with nothing new (a copy in the folder holds this device's state
// already) writes nothing, so an import never bounces back as a push.
class CloudBackupSyncService final : public ICloudBackupSyncService {
public:
    CloudBackupSyncService(std::shared_ptr<Backup::IBackupService> backup,
                           std::shared_ptr<Endpoints::IEndpointStore> endpoints,
                           std::shared_ptr<ISynchronizableKeyStore> keyStore,
                           std::shared_ptr<IUbiquitousValueStore> cloudStore,
                           std::shared_ptr<Settings::IAppSettingsStore> settings,
                           std::shared_ptr<ICloudSyncBaseStore> baseStore);

    bool IsSupported() const override;
    QString Folder() const override;
    void SetFolder(const QString& folder) override;
    QCoro::Task<bool> JoinAsync(CloudJoin how) override;
    QCoro::Task<bool> PushAsync(Async::CancellationToken token) override;
    QCoro::Task<bool> TryRestoreIfEmptyAsync(Async::CancellationToken token) override;
    QCoro::Task<bool> TryPullIfNewerAsync(Async::CancellationToken token) override;
    QCoro::Task<> ClearAsync(Async::CancellationToken token) override;
    QCoro::Task<bool> HasUnappliedCloudCopyAsync() override;
    QCoro::Task<> SetPassphraseAsync(QString passphrase) override;
    QCoro::Task<bool> HasPassphraseAsync() override;
    CloudSyncReport LastReport() const override;

    CloudSyncNotifier& Notifier() override { return m_notifier; }

private:
    enum class Mode {
        Push,     // merges what is new, then writes this device's copy when no copy in the folder holds its state
        Pull,     // merges what is new, and writes only when something came in and no copy holds the result
        UseCloud, // this device's data becomes what the copies hold
        Merge,    // joins copies never merged: nothing is dropped, what differs is kept twice
        Replace,  // writes this device's data as the copy every other one gives way to
    };
    // Every step below runs under the lock and raises store failures; the
    // public operations turn them into reports.
    QCoro::Task<CloudSyncReport> SyncLockedAsync(Mode mode);
    QCoro::Task<CloudSyncReport> JoinLockedAsync(CloudJoin how);
    // Runs a step and turns a failure into a report.
    QCoro::Task<bool> ReportingAsync(QCoro::Task<CloudSyncReport> step);
    bool Report(CloudSyncReport report);

    std::shared_ptr<Backup::IBackupService> m_backup;
    std::shared_ptr<Endpoints::IEndpointStore> m_endpoints;
    std::shared_ptr<ISynchronizableKeyStore> m_keyStore;
    std::shared_ptr<IUbiquitousValueStore> m_cloudStore;
    std::shared_ptr<Settings::IAppSettingsStore> m_settings;
    std::shared_ptr<ICloudSyncBaseStore> m_baseStore;
    Async::AsyncLock m_lock;
    CloudSyncReport m_lastReport;
    CloudSyncNotifier m_notifier;
};

} // namespace Tollgard::Core::Sync
