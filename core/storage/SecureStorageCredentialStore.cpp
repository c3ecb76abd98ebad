#include "core/storage/SecureStorageCredentialStore.h"

#include "core/storage/StorageKeys.h"
#include "core/storage/StorageTexts.h"

namespace Tollgard::Core::Storage {

using namespace Core::Credentials;

SecureStorageCredentialStore::SecureStorageCredentialStore(std::shared_ptr<Core::ISecureStorage> storage)
    : m_value(std::move(storage), StorageKeys::Credentials)
{
}

template<typename C>
QCoro::Task<QList<C>> SecureStorageCredentialStore::GetAsync(QList<C> Payload::*list)
{
    return m_value.ReadAsync([list](Payload& payload) { return payload.*list; });
}

template<typename C>
QCoro::Task<> SecureStorageCredentialStore::AddAsync(QList<C> Payload::*list, C credential)
{
    return m_value.MutateAsync([list, credential](Payload& payload) { (payload.*list).append(credential); });
}

template<typename C>
QCoro::Task<> SecureStorageCredentialStore::UpdateAsync(QList<C> Payload::*list, C credential, StoredKind kind)
{
    return m_value.MutateAsync([list, credential, kind](Payload& payload) {
        auto& items = payload.*list;
        const auto index = FindFirst(items, [&](const C& c) { return c.Id == credential.Id; });
        if (index < 0) {
            throw Core::InvalidOperationError(FailureKind::Failed, StorageTexts::NotStored(kind, credential.Id),
                                              StorageTexts::NotStoredReason(kind, credential.Id));
        }
        items[index] = credential;
    });
}

template<typename C>
QCoro::Task<> SecureStorageCredentialStore::DeleteAsync(QList<C> Payload::*list, QUuid id)
{
    return m_value.MutateAsync(
        [list, id](Payload& payload) { RemoveMatching(payload.*list, [&](const C& c) { return c.Id == id; }); });
}

QCoro::Task<QList<IdentityCredential>> SecureStorageCredentialStore::GetIdentitiesAsync()
{
    return GetAsync(&Payload::Identities);
}

QCoro::Task<> SecureStorageCredentialStore::AddIdentityAsync(IdentityCredential credential)
{
    return AddAsync(&Payload::Identities, std::move(credential));
}

QCoro::Task<> SecureStorageCredentialStore::UpdateIdentityAsync(IdentityCredential credential)
{
    return UpdateAsync(&Payload::Identities, std::move(credential), StoredKind::Identity);
}

QCoro::Task<> SecureStorageCredentialStore::DeleteIdentityAsync(QUuid id)
{
    return DeleteAsync(&Payload::Identities, id);
}

QCoro::Task<QList<SshKeyCredential>> SecureStorageCredentialStore::GetSshKeysAsync()
{
    return GetAsync(&Payload::SshKeys);
}

QCoro::Task<> SecureStorageCredentialStore::AddSshKeyAsync(SshKeyCredential credential)
{
    return AddAsync(&Payload::SshKeys, std::move(credential));
}

QCoro::Task<> SecureStorageCredentialStore::UpdateSshKeyAsync(SshKeyCredential credential)
{
    return UpdateAsync(&Payload::SshKeys, std::move(credential), StoredKind::SshKey);
}

QCoro::Task<> SecureStorageCredentialStore::DeleteSshKeyAsync(QUuid id) { return DeleteAsync(&Payload::SshKeys, id); }

QCoro::Task<QList<ApiKeyCredential>> SecureStorageCredentialStore::GetApiKeysAsync()
{
    return GetAsync(&Payload::ApiKeys);
}

QCoro::Task<> SecureStorageCredentialStore::AddApiKeyAsync(ApiKeyCredential credential)
{
    return AddAsync(&Payload::ApiKeys, std::move(credential));
}

QCoro::Task<> SecureStorageCredentialStore::UpdateApiKeyAsync(ApiKeyCredential credential)
{
    return UpdateAsync(&Payload::ApiKeys, std::move(credential), StoredKind::ApiKey);
}

QCoro::Task<> SecureStorageCredentialStore::DeleteApiKeyAsync(QUuid id) { return DeleteAsync(&Payload::ApiKeys, id); }

QCoro::Task<std::optional<QString>> SecureStorageCredentialStore::ReplaceAllAsync(CredentialStorePayload payload)
{
    return m_value.OverwriteAsync(std::move(payload));
}

QCoro::Task<> SecureStorageCredentialStore::RestoreStoredTextAsync(std::optional<QString> text)
{
    return m_value.PutBackAsync(std::move(text));
}

} // namespace Tollgard::Core::Storage
