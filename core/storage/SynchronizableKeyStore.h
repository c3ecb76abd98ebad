#pragma once

#include "core/common/ISecureStorage.h"
#include "core/sync/ISynchronizableKeyStore.h"

#include <memory>

namespace Tollgard::Core::Storage {

// The cloud backup passphrase, kept in the secure store. Nothing is ever made
// up here: a device without the user's passphrase has none, and so neither
// pushes nor opens the cloud copy.
class SynchronizableKeyStore final : public Core::Sync::ISynchronizableKeyStore {
public:
    // Not the name of the random per-device key that earlier versions made:
    // that key was never shared, so it must not pass for the user's passphrase.
    static const QString KeyName;

    explicit SynchronizableKeyStore(std::shared_ptr<Core::ISecureStorage> storage);

    QCoro::Task<std::optional<QString>> GetKeyAsync() override;
    QCoro::Task<> SetKeyAsync(QString passphrase) override;

private:
    std::shared_ptr<Core::ISecureStorage> m_storage;
};

} // namespace Tollgard::Core::Storage
