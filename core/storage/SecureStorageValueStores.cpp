#include "core/storage/SecureStorageValueStores.h"

#include "core/common/Json.h"
#include "core/storage/StorageKeys.h"

namespace Tollgard::Core::Storage {

using Core::DynDns::NoIpCredentials;
using Core::Credentials::StoredSshKeyPair;

namespace {

QString PinKey(const QString& prefix, const QUuid& id) { return prefix + id.toString(QUuid::WithoutBraces); }

template<typename T>
QCoro::Task<std::optional<T>> ReadJsonAsync(Core::ISecureStorage& storage, const QString& key)
{
    const auto text = co_await storage.GetAsync(key);
    if (!text || text->isEmpty()) {
        co_return std::nullopt;
    }
    co_return Core::Json::FromJsonText<std::optional<T>>(*text);
}

template<typename T>
QCoro::Task<> WriteJsonAsync(Core::ISecureStorage& storage, const QString& key, const T& value)
{
    co_await storage.SetAsync(key, QString::fromUtf8(Core::Json::ToJsonText(value)));
}

} // namespace

SecureStorageCertificateTrustStore::SecureStorageCertificateTrustStore(std::shared_ptr<Core::ISecureStorage> storage)
    : m_storage(std::move(storage))
{
}

QCoro::Task<std::optional<QString>> SecureStorageCertificateTrustStore::GetFingerprintAsync(QUuid endpointId)
{
    return m_storage->GetAsync(PinKey(StorageKeys::CertificatePinPrefix, endpointId));
}

QCoro::Task<> SecureStorageCertificateTrustStore::SaveFingerprintAsync(QUuid endpointId, QString fingerprint)
{
    return m_storage->SetAsync(PinKey(StorageKeys::CertificatePinPrefix, endpointId), std::move(fingerprint));
}

SecureStorageHostKeyStore::SecureStorageHostKeyStore(std::shared_ptr<Core::ISecureStorage> storage)
    : m_storage(std::move(storage))
{
}

QCoro::Task<std::optional<QString>> SecureStorageHostKeyStore::GetFingerprintAsync(QUuid endpointId)
{
    return m_storage->GetAsync(PinKey(StorageKeys::HostKeyPinPrefix, endpointId));
}

QCoro::Task<> SecureStorageHostKeyStore::SaveFingerprintAsync(QUuid endpointId, QString fingerprint)
{
    return m_storage->SetAsync(PinKey(StorageKeys::HostKeyPinPrefix, endpointId), std::move(fingerprint));
}

SecureStorageSshKeyStore::SecureStorageSshKeyStore(std::shared_ptr<Core::ISecureStorage> storage)
    : m_storage(std::move(storage))
{
}

QCoro::Task<std::optional<StoredSshKeyPair>> SecureStorageSshKeyStore::GetAsync()
{
    co_return co_await ReadJsonAsync<StoredSshKeyPair>(*m_storage, StorageKeys::LegacySshKey);
}

QCoro::Task<> SecureStorageSshKeyStore::SaveAsync(StoredSshKeyPair keyPair)
{
    co_await WriteJsonAsync(*m_storage, StorageKeys::LegacySshKey, keyPair);
}

SecureStorageNoIpCredentialStore::SecureStorageNoIpCredentialStore(std::shared_ptr<Core::ISecureStorage> storage)
    : m_storage(std::move(storage))
{
}

QCoro::Task<std::optional<NoIpCredentials>> SecureStorageNoIpCredentialStore::GetAsync()
{
    co_return co_await ReadJsonAsync<NoIpCredentials>(*m_storage, StorageKeys::NoIpAccount);
}

QCoro::Task<> SecureStorageNoIpCredentialStore::SaveAsync(NoIpCredentials credentials)
{
    co_await WriteJsonAsync(*m_storage, StorageKeys::NoIpAccount, credentials);
}

SecureStorageCloudSyncBaseStore::SecureStorageCloudSyncBaseStore(std::shared_ptr<Core::ISecureStorage> storage)
    : m_storage(std::move(storage))
{
}

QCoro::Task<std::optional<Core::Sync::CloudSyncBase>> SecureStorageCloudSyncBaseStore::GetAsync()
{
    co_return co_await ReadJsonAsync<Core::Sync::CloudSyncBase>(*m_storage, StorageKeys::CloudSyncBase);
}

QCoro::Task<> SecureStorageCloudSyncBaseStore::SaveAsync(Core::Sync::CloudSyncBase base)
{
    co_await WriteJsonAsync(*m_storage, StorageKeys::CloudSyncBase, base);
}

} // namespace Tollgard::Core::Storage
