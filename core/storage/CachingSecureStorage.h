#pragma once

#include "core/async/AsyncLock.h"
#include "core/common/ISecureStorage.h"

#include <QMap>

#include <memory>
#include <mutex>
#include <optional>

namespace Tollgard::Core::Storage {

// The secure store read once per key: later reads are answered from memory
// until a write through this object replaces the value. Every store of the
// process writes through it, so it holds what the backend holds, and a
// dashboard that connects to hundreds of hosts a minute does not ask the
// platform's secret service for the same credentials, pins and account each
// time. Reads of one key that start together share one backend read; a
// failed read or write leaves nothing cached for the key.
class CachingSecureStorage final : public ISecureStorage {
public:
    explicit CachingSecureStorage(std::shared_ptr<ISecureStorage> inner) : m_inner(std::move(inner)) {}

    QCoro::Task<std::optional<QString>> GetAsync(QString key) override;
    QCoro::Task<> SetAsync(QString key, QString value) override;
    QCoro::Task<SecureStorageAvailability> CheckAvailabilityAsync() override
    {
        return m_inner->CheckAvailabilityAsync();
    }

private:
    std::optional<std::optional<QString>> Cached(const QString& key) const;
    std::shared_ptr<Async::AsyncLock> LockFor(const QString& key);

    std::shared_ptr<ISecureStorage> m_inner;
    mutable std::mutex m_mutex;
    QMap<QString, std::optional<QString>> m_values;
    QMap<QString, std::shared_ptr<Async::AsyncLock>> m_locks;
};

} // namespace Tollgard::Core::Storage
