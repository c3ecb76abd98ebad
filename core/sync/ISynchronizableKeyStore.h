#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace Tollgard::Core::Sync {

// The passphrase that seals the cloud backup. The user enters the same
// passphrase on each of their devices; it never travels through the
// synchronised folder, so whoever can read that folder cannot open the copy.
class ISynchronizableKeyStore {
public:
    virtual ~ISynchronizableKeyStore() = default;

    // The stored passphrase, or none when the user has not entered one on
    // this device. Raises when the store cannot be read.
    virtual QCoro::Task<std::optional<QString>> GetKeyAsync() = 0;
    // Replaces the stored passphrase. Raises when it cannot be kept.
    virtual QCoro::Task<> SetKeyAsync(QString passphrase) = 0;
};

} // namespace Tollgard::Core::Sync
