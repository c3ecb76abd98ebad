#pragma once

#include "core/async/AsyncLock.h"
#include "core/common/ISecureStorage.h"
#include "core/export/ISynchronizableKeyStore.h"

#include <memory>

namespace Tollgard::Core::Storage {

// The cloud backup password, kept in the secure store. A new password is made
// only when none is stored; any failure to read or to keep it raises, so no
// backup is ever sealed with a password that is not stored (the caller, the
// cloud push, then reports failure). Concurrent first calls share one password.
class SynchronizableKeyStore final : public Core::Export::ISynchronizableKeyStore {
public:
    static const QString KeyName;

    explicit SynchronizableKeyStore(std::shared_ptr<Core::ISecureStorage> storage);

    QCoro::Task<QString> GetOrCreateKeyAsync() override;

private:
    static QString GenerateKey();

    std::shared_ptr<Core::ISecureStorage> m_storage;
    Core::Async::AsyncLock m_lock;
};

} // namespace Tollgard::Core::Storage
