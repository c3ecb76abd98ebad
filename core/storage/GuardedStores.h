#pragma once

#include "core/async/AsyncLock.h"
#include "core/credentials/ICredentialStore.h"
#include "core/credentials/ISshKeyStore.h"
#include "core/dyndns/INoIpCredentialStore.h"
#include "core/endpoints/IEndpointStore.h"
#include "core/network/IWakeOnLanTargetStore.h"
#include "core/ssh/IHostKeyStore.h"

#include <memory>

namespace Tollgard::Core::Storage {

// The data stores that a backup and the cloud merge cover, as every other
// part of the application uses them: each write takes the device's data lock
// for its whole change (an update reads the list and writes it back), so it
// lands either before a backup import or cloud merge reads the data or after
// it wrote the result, never in between, where the merge of what it read would
// undo it. Reads take no lock. The services that hold the data lock (backup,
// cloud merge, credential migration) use the stores beneath, unguarded.

class GuardedEndpointStore final : public Endpoints::IEndpointStore {
public:
    GuardedEndpointStore(std::shared_ptr<Endpoints::IEndpointStore> inner, std::shared_ptr<Async::AsyncLock> lock);

    QCoro::Task<QList<Endpoints::EndpointConfig>> GetAllAsync() override;
    QCoro::Task<> AddAsync(Endpoints::EndpointConfig endpoint) override;
    QCoro::Task<> UpdateAsync(Endpoints::EndpointConfig endpoint) override;
    QCoro::Task<> UpdateRefreshSettingsAsync(QUuid id, bool autoRefreshEnabled, std::int32_t intervalSeconds) override;
    QCoro::Task<> DeleteAsync(QUuid id) override;
    QCoro::Task<std::optional<QString>> ReplaceAllAsync(QList<Endpoints::EndpointConfig> endpoints) override;
    QCoro::Task<> RestoreStoredTextAsync(std::optional<QString> text) override;

private:
    std::shared_ptr<Endpoints::IEndpointStore> m_inner;
    std::shared_ptr<Async::AsyncLock> m_lock;
};

class GuardedCredentialStore final : public Credentials::ICredentialStore {
public:
    GuardedCredentialStore(std::shared_ptr<Credentials::ICredentialStore> inner,
                           std::shared_ptr<Async::AsyncLock> lock);

    QCoro::Task<QList<Credentials::IdentityCredential>> GetIdentitiesAsync() override;
    QCoro::Task<> AddIdentityAsync(Credentials::IdentityCredential credential) override;
    QCoro::Task<> UpdateIdentityAsync(Credentials::IdentityCredential credential) override;
    QCoro::Task<> DeleteIdentityAsync(QUuid id) override;
    QCoro::Task<QList<Credentials::SshKeyCredential>> GetSshKeysAsync() override;
    QCoro::Task<> AddSshKeyAsync(Credentials::SshKeyCredential credential) override;
    QCoro::Task<> UpdateSshKeyAsync(Credentials::SshKeyCredential credential) override;
    QCoro::Task<> DeleteSshKeyAsync(QUuid id) override;
    QCoro::Task<QList<Credentials::ApiKeyCredential>> GetApiKeysAsync() override;
    QCoro::Task<> AddApiKeyAsync(Credentials::ApiKeyCredential credential) override;
    QCoro::Task<> UpdateApiKeyAsync(Credentials::ApiKeyCredential credential) override;
    QCoro::Task<> DeleteApiKeyAsync(QUuid id) override;
    QCoro::Task<std::optional<QString>> ReplaceAllAsync(Credentials::CredentialStorePayload payload) override;
    QCoro::Task<> RestoreStoredTextAsync(std::optional<QString> text) override;

private:
    std::shared_ptr<Credentials::ICredentialStore> m_inner;
    std::shared_ptr<Async::AsyncLock> m_lock;
};

class GuardedWakeOnLanTargetStore final : public Network::IWakeOnLanTargetStore {
public:
    GuardedWakeOnLanTargetStore(std::shared_ptr<Network::IWakeOnLanTargetStore> inner,
                                std::shared_ptr<Async::AsyncLock> lock);

    QCoro::Task<QList<Network::WakeOnLanTarget>> GetAllAsync() override;
    QCoro::Task<> AddAsync(Network::WakeOnLanTarget target) override;
    QCoro::Task<> SaveAsync(Network::WakeOnLanTarget target) override;
    QCoro::Task<> DeleteAsync(QUuid id) override;
    QCoro::Task<std::optional<QString>> ReplaceAllAsync(QList<Network::WakeOnLanTarget> targets) override;
    QCoro::Task<> RestoreStoredTextAsync(std::optional<QString> text) override;

private:
    std::shared_ptr<Network::IWakeOnLanTargetStore> m_inner;
    std::shared_ptr<Async::AsyncLock> m_lock;
};

class GuardedHostKeyStore final : public Ssh::IHostKeyStore {
public:
    GuardedHostKeyStore(std::shared_ptr<Ssh::IHostKeyStore> inner, std::shared_ptr<Async::AsyncLock> lock);

    QCoro::Task<std::optional<QString>> GetFingerprintAsync(QUuid endpointId) override;
    QCoro::Task<> SaveFingerprintAsync(QUuid endpointId, QString fingerprint) override;

private:
    std::shared_ptr<Ssh::IHostKeyStore> m_inner;
    std::shared_ptr<Async::AsyncLock> m_lock;
};

class GuardedSshKeyStore final : public Credentials::ISshKeyStore {
public:
    GuardedSshKeyStore(std::shared_ptr<Credentials::ISshKeyStore> inner, std::shared_ptr<Async::AsyncLock> lock);

    QCoro::Task<std::optional<Credentials::StoredSshKeyPair>> GetAsync() override;
    QCoro::Task<> SaveAsync(Credentials::StoredSshKeyPair keyPair) override;

private:
    std::shared_ptr<Credentials::ISshKeyStore> m_inner;
    std::shared_ptr<Async::AsyncLock> m_lock;
};

class GuardedNoIpCredentialStore final : public DynDns::INoIpCredentialStore {
public:
    GuardedNoIpCredentialStore(std::shared_ptr<DynDns::INoIpCredentialStore> inner,
                               std::shared_ptr<Async::AsyncLock> lock);

    QCoro::Task<std::optional<DynDns::NoIpCredentials>> GetAsync() override;
    QCoro::Task<> SaveAsync(DynDns::NoIpCredentials credentials) override;

private:
    std::shared_ptr<DynDns::INoIpCredentialStore> m_inner;
    std::shared_ptr<Async::AsyncLock> m_lock;
};

} // namespace Tollgard::Core::Storage
