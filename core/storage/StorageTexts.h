#pragma once

#include "core/common/UserText.h"

#include <QString>
#include <QUuid>

namespace Tollgard::Core::Storage {

// The kinds of record an update can find missing.
enum class StoredKind { Endpoint, Identity, SshKey, ApiKey };

// The system's fixed texts of the stores: an update of a record that is not
// stored names its kind and id, in English for the log and by key for the
// page.
struct StorageTexts {
    static QString NotStored(StoredKind kind, const QUuid& id)
    {
        return KindName(kind) + QStringLiteral(": ") + id.toString(QUuid::WithoutBraces) +
               QStringLiteral(" is not stored.");
    }
    static UserText NotStoredReason(StoredKind kind, const QUuid& id)
    {
        const QString shown = id.toString(QUuid::WithoutBraces);
        switch (kind) {
        case StoredKind::Endpoint:
            return UserText::Reason("storage.endpointNotStored", {shown});
        case StoredKind::Identity:
            return UserText::Reason("storage.identityNotStored", {shown});
        case StoredKind::SshKey:
            return UserText::Reason("storage.sshKeyNotStored", {shown});
        case StoredKind::ApiKey:
            break;
        }
        return UserText::Reason("storage.apiKeyNotStored", {shown});
    }

private:
    static QString KindName(StoredKind kind)
    {
        switch (kind) {
        case StoredKind::Endpoint:
            return QStringLiteral("Endpoint");
        case StoredKind::Identity:
            return QStringLiteral("Identity");
        case StoredKind::SshKey:
            return QStringLiteral("SSH key");
        case StoredKind::ApiKey:
            break;
        }
        return QStringLiteral("API key");
    }
};

} // namespace Tollgard::Core::Storage
