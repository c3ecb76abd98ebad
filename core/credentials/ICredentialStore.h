#pragma once

#include "core/credentials/Credentials.h"

#include <QList>
#include <QUuid>

#include <qcoro/qcorotask.h>

namespace Tollgard::Core::Credentials {

// The user's stored credentials of all three kinds. Every call reads the
// stored value afresh; the lists come back in stored order and are the
// caller's own copies. Updating an id that is not stored fails with
// InvalidOperationError; deleting removes every entry with the id. Ids are not
// enforced unique. An unreadable stored value makes every operation fail and
// writes nothing.
class ICredentialStore {
public:
    virtual ~ICredentialStore() = default;

    virtual QCoro::Task<QList<IdentityCredential>> GetIdentitiesAsync() = 0;
    virtual QCoro::Task<> AddIdentityAsync(IdentityCredential credential) = 0;
    virtual QCoro::Task<> UpdateIdentityAsync(IdentityCredential credential) = 0;
    virtual QCoro::Task<> DeleteIdentityAsync(QUuid id) = 0;

    virtual QCoro::Task<QList<SshKeyCredential>> GetSshKeysAsync() = 0;
    virtual QCoro::Task<> AddSshKeyAsync(SshKeyCredential credential) = 0;
    virtual QCoro::Task<> UpdateSshKeyAsync(SshKeyCredential credential) = 0;
    virtual QCoro::Task<> DeleteSshKeyAsync(QUuid id) = 0;

    virtual QCoro::Task<QList<ApiKeyCredential>> GetApiKeysAsync() = 0;
    virtual QCoro::Task<> AddApiKeyAsync(ApiKeyCredential credential) = 0;
    virtual QCoro::Task<> UpdateApiKeyAsync(ApiKeyCredential credential) = 0;
    virtual QCoro::Task<> DeleteApiKeyAsync(QUuid id) = 0;

    // Replaces all three lists and returns what they held. The stored
    // implementation does this in one write, so a backup import either
    // replaces the credentials or leaves them; this composed default (not
    // atomic) is for test doubles.
    virtual QCoro::Task<CredentialStorePayload> ReplaceAllAsync(CredentialStorePayload payload)
    {
        CredentialStorePayload previous;
        previous.Identities = co_await GetIdentitiesAsync();
        previous.SshKeys = co_await GetSshKeysAsync();
        previous.ApiKeys = co_await GetApiKeysAsync();
        for (const auto& c : previous.Identities) {
            co_await DeleteIdentityAsync(c.Id);
        }
        for (const auto& c : previous.SshKeys) {
            co_await DeleteSshKeyAsync(c.Id);
        }
        for (const auto& c : previous.ApiKeys) {
            co_await DeleteApiKeyAsync(c.Id);
        }
        for (const auto& c : payload.Identities) {
            co_await AddIdentityAsync(c);
        }
        for (const auto& c : payload.SshKeys) {
            co_await AddSshKeyAsync(c);
        }
        for (const auto& c : payload.ApiKeys) {
            co_await AddApiKeyAsync(c);
        }
        co_return previous;
    }
};

} // namespace Tollgard::Core::Credentials
