#pragma once

#include "core/credentials/Credentials.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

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

    // Replaces all three lists in one write, whatever is stored (an
    // unreadable value too: a backup import is how a damaged one is
    // repaired), and returns the stored text it replaced, for
    // RestoreStoredTextAsync.
    virtual QCoro::Task<std::optional<QString>> ReplaceAllAsync(CredentialStorePayload payload) = 0;
    // Writes back text ReplaceAllAsync returned, exactly as it was.
    virtual QCoro::Task<> RestoreStoredTextAsync(std::optional<QString> text) = 0;
};

} // namespace Tollgard::Core::Credentials
