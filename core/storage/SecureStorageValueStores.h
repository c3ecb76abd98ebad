#pragma once

#include "core/common/ISecureStorage.h"
#include "core/dyndns/INoIpCredentialStore.h"
#include "core/sync/ICloudSyncBaseStore.h"
#include "core/ssh/IHostKeyStore.h"
#include "core/credentials/ISshKeyStore.h"
#include "core/tls/ICertificateTrustStore.h"

#include <memory>

// The single-value stores: every operation is one read or one write of one
// secure-store value, with no lock and nothing cached.
namespace Tollgard::Core::Storage {

class SecureStorageCertificateTrustStore final : public Core::Tls::ICertificateTrustStore {
public:
    explicit SecureStorageCertificateTrustStore(std::shared_ptr<Core::ISecureStorage> storage);

    QCoro::Task<std::optional<QString>> GetFingerprintAsync(QUuid endpointId) override;
    QCoro::Task<> SaveFingerprintAsync(QUuid endpointId, QString fingerprint) override;

private:
    std::shared_ptr<Core::ISecureStorage> m_storage;
};

class SecureStorageHostKeyStore final : public Core::Ssh::IHostKeyStore {
public:
    explicit SecureStorageHostKeyStore(std::shared_ptr<Core::ISecureStorage> storage);

    QCoro::Task<std::optional<QString>> GetFingerprintAsync(QUuid endpointId) override;
    QCoro::Task<> SaveFingerprintAsync(QUuid endpointId, QString fingerprint) override;

private:
    std::shared_ptr<Core::ISecureStorage> m_storage;
};

// The legacy device key. Absent, the empty text and JSON null are no key.
class SecureStorageSshKeyStore final : public Core::Credentials::ISshKeyStore {
public:
    explicit SecureStorageSshKeyStore(std::shared_ptr<Core::ISecureStorage> storage);

    QCoro::Task<std::optional<Core::Credentials::StoredSshKeyPair>> GetAsync() override;
    QCoro::Task<> SaveAsync(Core::Credentials::StoredSshKeyPair keyPair) override;

private:
    std::shared_ptr<Core::ISecureStorage> m_storage;
};

// The dynamic-DNS account. Absent, the empty text and JSON null are no account.
class SecureStorageNoIpCredentialStore final : public Core::DynDns::INoIpCredentialStore {
public:
    explicit SecureStorageNoIpCredentialStore(std::shared_ptr<Core::ISecureStorage> storage);

    QCoro::Task<std::optional<Core::DynDns::NoIpCredentials>> GetAsync() override;
    QCoro::Task<> SaveAsync(Core::DynDns::NoIpCredentials credentials) override;

private:
    std::shared_ptr<Core::ISecureStorage> m_storage;
};

// The cloud merge's base of this device.
class SecureStorageCloudSyncBaseStore final : public Core::Sync::ICloudSyncBaseStore {
public:
    explicit SecureStorageCloudSyncBaseStore(std::shared_ptr<Core::ISecureStorage> storage);

    QCoro::Task<std::optional<Core::Sync::CloudSyncBase>> GetAsync() override;
    QCoro::Task<> SaveAsync(Core::Sync::CloudSyncBase base) override;

private:
    std::shared_ptr<Core::ISecureStorage> m_storage;
};

} // namespace Tollgard::Core::Storage
