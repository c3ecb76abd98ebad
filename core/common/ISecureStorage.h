#pragma once

#include "core/common/Errors.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace Tollgard::Core {

// A failure of the platform's secure store itself: no secret service, access
// refused, the backend reported an error.
class SecureStorageError : public Error {
public:
    using Error::Error;
};

// Whether the secure store can be used at all right now, with a text for the
// user when it cannot (so entered secrets are never accepted and then lost).
struct SecureStorageAvailability {
    bool Available = false;
    QString Message;

    bool operator==(const SecureStorageAvailability&) const = default;
};

// The platform's secure store as the stores use it: text values by key. A set
// replaces the whole previous value; nothing is ever removed. Failures raise
// SecureStorageError.
class ISecureStorage {
public:
    virtual ~ISecureStorage() = default;

    // The text stored under the key, or nothing when no value is stored.
    virtual QCoro::Task<std::optional<QString>> GetAsync(QString key) = 0;
    // Stores the text under the key; completes once the store has it.
    virtual QCoro::Task<> SetAsync(QString key, QString value) = 0;
    // Probes the backend without changing anything.
    virtual QCoro::Task<SecureStorageAvailability> CheckAvailabilityAsync() = 0;
};

} // namespace Tollgard::Core
