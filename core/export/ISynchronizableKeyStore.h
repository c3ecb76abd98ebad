#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

namespace Tollgard::Core::Export {

// Carries the cloud backup password across the user's devices. The password
// is the standard Base64 text of 32 random bytes, made on first use.
class ISynchronizableKeyStore {
public:
    virtual ~ISynchronizableKeyStore() = default;

    // The stored password, or a new one stored first when none exists. Raises
    // when the store cannot be read or the new key cannot be stored: a key
    // that is not kept would seal a cloud copy nobody can open.
    virtual QCoro::Task<QString> GetOrCreateKeyAsync() = 0;
};

} // namespace Tollgard::Core::Export
