#pragma once

#include "core/storage/SecureJsonValue.h"
#include "core/storage/StorageTexts.h"
#include "core/credentials/ICredentialStore.h"

namespace Tollgard::Core::Storage {

// All stored credentials as one secure-store value: the compact JSON of one
// payload with the three lists. A change to one kind rewrites all three under
// the one lock, so changes to different kinds never overwrite each other.
class SecureStorageCredentialStore final : public Core::Credentials::ICredentialStore {
public:
    explicit SecureStorageCredentialStore(std::shared_ptr<Core::ISecureStorage> storage);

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

    QCoro::Task<std::optional<QString>> ReplaceAllAsync(Core::Credentials::CredentialStorePayload payload) override;
    QCoro::Task<> RestoreStoredTextAsync(std::optional<QString> text) override;

private:
    using Payload = Core::Credentials::CredentialStorePayload;

    template<typename C>
    QCoro::Task<QList<C>> GetAsync(QList<C> Payload::*list);
    template<typename C>
    QCoro::Task<> AddAsync(QList<C> Payload::*list, C credential);
    template<typename C>
    QCoro::Task<> UpdateAsync(QList<C> Payload::*list, C credential, StoredKind kind);
    template<typename C>
    QCoro::Task<> DeleteAsync(QList<C> Payload::*list, QUuid id);

    SecureJsonValue<Payload> m_value;
};

} // namespace Tollgard::Core::Storage
