#pragma once

#include "core/async/AsyncLock.h"
#include "core/endpoints/IEndpointStore.h"
#include "core/export/IBackupService.h"
#include "core/export/ICloudBackupSyncService.h"
#include "core/export/ISynchronizableKeyStore.h"
#include "core/export/IUbiquitousValueStore.h"
#include "core/settings/IAppSettingsStore.h"

#include <memory>

namespace Tollgard::Core::Export {

// The application starts push, pull and restore without awaiting them, so
// they may overlap; one lock runs them one at a time, so a pull never records
// a revision over a push that is still writing, and two restores never both
// import.
class CloudBackupSyncService final : public ICloudBackupSyncService {
public:
    CloudBackupSyncService(std::shared_ptr<IBackupService> backup, std::shared_ptr<Endpoints::IEndpointStore> endpoints,
                           std::shared_ptr<ISynchronizableKeyStore> keyStore,
                           std::shared_ptr<IUbiquitousValueStore> cloudStore,
                           std::shared_ptr<Settings::IAppSettingsStore> settings);

    bool IsSupported() const override;
    QCoro::Task<bool> PushAsync(Async::CancellationToken token) override;
    QCoro::Task<bool> TryRestoreIfEmptyAsync(Async::CancellationToken token) override;
    QCoro::Task<bool> TryPullIfNewerAsync(Async::CancellationToken token) override;
    QCoro::Task<> ClearAsync(Async::CancellationToken token) override;
    QCoro::Task<bool> HasUnappliedCloudCopyAsync() override;
    QCoro::Task<> SetPassphraseAsync(QString passphrase) override;
    QCoro::Task<bool> HasPassphraseAsync() override;
    CloudSyncReport LastReport() const override;

private:
    QCoro::Task<CloudSyncReport> PushLockedAsync(Async::CancellationToken token);
    // Reads the cloud blob and imports it.
    QCoro::Task<CloudSyncReport> ImportCloudCopyAsync(Async::CancellationToken token);
    bool Report(CloudSyncOutcome outcome, std::optional<QString> message = std::nullopt);

    std::shared_ptr<IBackupService> m_backup;
    std::shared_ptr<Endpoints::IEndpointStore> m_endpoints;
    std::shared_ptr<ISynchronizableKeyStore> m_keyStore;
    std::shared_ptr<IUbiquitousValueStore> m_cloudStore;
    std::shared_ptr<Settings::IAppSettingsStore> m_settings;
    Async::AsyncLock m_lock;
    CloudSyncReport m_lastReport;
};

} // namespace Tollgard::Core::Export
