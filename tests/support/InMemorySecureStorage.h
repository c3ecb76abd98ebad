#pragma once

#include "core/common/ISecureStorage.h"

#include <QMap>

#include <functional>
#include <mutex>

namespace Tollgard::Tests {

// The secure store for unit tests: values in memory, every operation resumed
// through the event loop (as a real backend does, so concurrent store calls
// really interleave), with counters and failure injection.
class InMemorySecureStorage final : public Core::ISecureStorage {
public:
    enum class Operation { Get, Set };
    // Returns a message to make the operation fail with it, or nothing to let it run.
    using FailurePolicy = std::function<std::optional<QString>(Operation, const QString& key)>;

    QCoro::Task<std::optional<QString>> GetAsync(QString key) override;
    QCoro::Task<> SetAsync(QString key, QString value) override;
    QCoro::Task<Core::SecureStorageAvailability> CheckAvailabilityAsync() override;

    // Direct access, bypassing counters and failures.
    std::optional<QString> Peek(const QString& key) const;
    void Put(const QString& key, const QString& value);
    void Remove(const QString& key);
    QMap<QString, QString> Snapshot() const;

    int GetCount(const QString& key) const;
    int SetCount(const QString& key) const;
    int TotalSetCount() const;
    // Writes to every key that starts with the prefix.
    int SetCountWithPrefix(const QString& prefix) const;
    void SetFailurePolicy(FailurePolicy policy);
    // Complete at once instead of through the event loop (for benchmarks).
    void SetResumeThroughEventLoop(bool value) { m_resumeThroughEventLoop = value; }

private:
    QCoro::Task<> MaybeYield();
    std::optional<QString> Failure(Operation operation, const QString& key) const;

    mutable std::mutex m_mutex;
    QMap<QString, QString> m_values;
    QMap<QString, int> m_getCounts;
    QMap<QString, int> m_setCounts;
    FailurePolicy m_failurePolicy;
    bool m_resumeThroughEventLoop = true;
};

} // namespace Tollgard::Tests
