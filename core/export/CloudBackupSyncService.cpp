#include "core/export/CloudBackupSyncService.h"

#include <QUuid>

namespace Tollgard::Core::Export {

CloudBackupSyncService::CloudBackupSyncService(std::shared_ptr<IBackupService> backup,
                                               std::shared_ptr<Endpoints::IEndpointStore> endpoints,
                                               std::shared_ptr<ISynchronizableKeyStore> keyStore,
                                               std::shared_ptr<IUbiquitousValueStore> cloudStore,
                                               std::shared_ptr<Settings::IAppSettingsStore> settings)
    : m_backup(std::move(backup)),
      m_endpoints(std::move(endpoints)),
      m_keyStore(std::move(keyStore)),
      m_cloudStore(std::move(cloudStore)),
      m_settings(std::move(settings))
{
}

bool CloudBackupSyncService::IsSupported() const
{
    return m_cloudStore->IsSupported();
}

QCoro::Task<> CloudBackupSyncService::PushLockedAsync(Async::CancellationToken token)
{
    const QString password = co_await m_keyStore->GetOrCreateKeyAsync();
    const QByteArray blob = co_await m_backup->ExportAsync(password, token);
    const QString revision = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Blob first: a revision never announces a blob that is not there yet.
    co_await m_cloudStore->SetAsync(blob);
    co_await m_cloudStore->SetRevisionAsync(revision);
    co_await m_settings->SetICloudLastAppliedRevisionAsync(revision);
}

QCoro::Task<bool> CloudBackupSyncService::ImportCloudCopyAsync(Async::CancellationToken token)
{
    const auto blob = co_await m_cloudStore->GetAsync();
    if (!blob) {
        co_return false;
    }
    const QString password = co_await m_keyStore->GetOrCreateKeyAsync();
    // A refused copy (another key, damaged) is no error: nothing was changed.
    const auto result = co_await m_backup->ImportAsync(*blob, password, token);
    co_return result.Success;
}

QCoro::Task<bool> CloudBackupSyncService::PushAsync(Async::CancellationToken token)
{
    if (!IsSupported()) {
        co_return false;
    }
    auto held = co_await m_lock.LockAsync();
    try {
        co_await PushLockedAsync(token);
    } catch (...) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> CloudBackupSyncService::TryPullIfNewerAsync(Async::CancellationToken token)
{
    if (!IsSupported()) {
        co_return false;
    }
    auto held = co_await m_lock.LockAsync();
    const auto revision = co_await m_cloudStore->GetRevisionAsync();
    if (!revision) {
        co_return false;
    }
    const auto lastApplied = co_await m_settings->GetICloudLastAppliedRevisionAsync();
    if (lastApplied == revision) {
        co_return false;
    }
    if (!co_await ImportCloudCopyAsync(token)) {
        // The revision is not recorded, so the next pull tries again.
        co_return false;
    }
    co_await m_settings->SetICloudLastAppliedRevisionAsync(*revision);
    co_return true;
}

QCoro::Task<bool> CloudBackupSyncService::TryRestoreIfEmptyAsync(Async::CancellationToken token)
{
    if (!IsSupported()) {
        co_return false;
    }
    auto held = co_await m_lock.LockAsync();
    // A device that has endpoints is never overwritten by a restore.
    const auto endpoints = co_await m_endpoints->GetAllAsync();
    if (!endpoints.isEmpty()) {
        co_return false;
    }
    if (!co_await ImportCloudCopyAsync(token)) {
        co_return false;
    }
    if (const auto revision = co_await m_cloudStore->GetRevisionAsync()) {
        co_await m_settings->SetICloudLastAppliedRevisionAsync(*revision);
    }
    co_return true;
}

QCoro::Task<> CloudBackupSyncService::ClearAsync(Async::CancellationToken /*token*/)
{
    if (!IsSupported()) {
        co_return;
    }
    auto held = co_await m_lock.LockAsync();
    // The last applied revision stays: a later push of another device is newer.
    co_await m_cloudStore->RemoveAsync();
}

} // namespace Tollgard::Core::Export
