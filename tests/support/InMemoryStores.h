#pragma once

#include "core/credentials/ICredentialStore.h"
#include "core/dyndns/INoIpUpdateCoordinator.h"
#include "core/ssh/IHostKeyStore.h"

#include <QHash>
#include <QList>

#include <atomic>
#include <functional>
#include <mutex>

namespace Tollgard::Tests {

// Credential store kept in memory, with the stored store's semantics
// (copies out, update of an unknown id fails, delete removes every match).
class InMemoryCredentialStore final : public Core::Credentials::ICredentialStore {
public:
    QCoro::Task<QList<Core::Credentials::IdentityCredential>> GetIdentitiesAsync() override;
    QCoro::Task<> AddIdentityAsync(Core::Credentials::IdentityCredential credential) override;
    QCoro::Task<> UpdateIdentityAsync(Core::Credentials::IdentityCredential credential) override;
    QCoro::Task<> DeleteIdentityAsync(QUuid id) override;

    QCoro::Task<QList<Core::Credentials::SshKeyCredential>> GetSshKeysAsync() override;
    QCoro::Task<> AddSshKeyAsync(Core::Credentials::SshKeyCredential credential) override;
    QCoro::Task<> UpdateSshKeyAsync(Core::Credentials::SshKeyCredential credential) override;
    QCoro::Task<> DeleteSshKeyAsync(QUuid id) override;

    QCoro::Task<QList<Core::Credentials::ApiKeyCredential>> GetApiKeysAsync() override;
    QCoro::Task<> AddApiKeyAsync(Core::Credentials::ApiKeyCredential credential) override;
    QCoro::Task<> UpdateApiKeyAsync(Core::Credentials::ApiKeyCredential credential) override;
    QCoro::Task<> DeleteApiKeyAsync(QUuid id) override;

    // Direct access for arranging a test.
    QList<Core::Credentials::IdentityCredential> Identities;
    QList<Core::Credentials::SshKeyCredential> SshKeys;
    QList<Core::Credentials::ApiKeyCredential> ApiKeys;

private:
    std::mutex m_mutex;
};

// Host-key pins kept in memory. Records every save; can be told to fail.
class InMemoryHostKeyStore final : public Core::Ssh::IHostKeyStore {
public:
    QCoro::Task<std::optional<QString>> GetFingerprintAsync(QUuid endpointId) override;
    QCoro::Task<> SaveFingerprintAsync(QUuid endpointId, QString fingerprint) override;

    std::optional<QString> Pin(QUuid endpointId) const;
    void SetPin(QUuid endpointId, const QString& fingerprint);
    int SaveCount() const { return m_saves.load(); }
    bool FailReads = false;

private:
    mutable std::mutex m_mutex;
    QHash<QUuid, QString> m_pins;
    std::atomic<int> m_saves{0};
};

// A dynamic-DNS coordinator that counts its checks and can run a hook in
// them (to fail, or to observe the order of events).
class FakeNoIpUpdateCoordinator final : public Core::DynDns::INoIpUpdateCoordinator {
public:
    QCoro::Task<> EnsureUpdatedAsync(Core::Async::CancellationToken token) override;
    QCoro::Task<Core::DynDns::NoIpUpdateResult> ForceUpdateAsync(Core::DynDns::PreferredNetworkInterface,
                                                                  Core::Async::CancellationToken token) override;
    bool AreBothInterfacesActive() override { return false; }

    std::atomic<int> Checks{0};
    std::function<void()> OnCheck;
};

} // namespace Tollgard::Tests
