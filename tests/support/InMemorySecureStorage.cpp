#include "tests/support/InMemorySecureStorage.h"

#include "core/async/Delay.h"

namespace Tollgard::Tests {

QCoro::Task<> InMemorySecureStorage::MaybeYield()
{
    if (m_resumeThroughEventLoop) {
        co_await Core::Async::Delay(std::chrono::milliseconds(0), Core::Async::CancellationToken::None());
    }
}

std::optional<QString> InMemorySecureStorage::Failure(Operation operation, const QString& key) const
{
    std::lock_guard guard(m_mutex);
    return m_failurePolicy ? m_failurePolicy(operation, key) : std::nullopt;
}

QCoro::Task<std::optional<QString>> InMemorySecureStorage::GetAsync(QString key)
{
    {
        std::lock_guard guard(m_mutex);
        ++m_getCounts[key];
    }
    co_await MaybeYield();
    if (auto message = Failure(Operation::Get, key)) {
        throw Core::SecureStorageError(Core::FailureKind::Failed, *message);
    }
    co_return Peek(key);
}

QCoro::Task<> InMemorySecureStorage::SetAsync(QString key, QString value)
{
    co_await MaybeYield();
    if (auto message = Failure(Operation::Set, key)) {
        throw Core::SecureStorageError(Core::FailureKind::Failed, *message);
    }
    std::lock_guard guard(m_mutex);
    m_values.insert(key, value);
    ++m_setCounts[key];
}

QCoro::Task<Core::SecureStorageAvailability> InMemorySecureStorage::CheckAvailabilityAsync()
{
    co_return Core::SecureStorageAvailability{true, {}};
}

std::optional<QString> InMemorySecureStorage::Peek(const QString& key) const
{
    std::lock_guard guard(m_mutex);
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

void InMemorySecureStorage::Put(const QString& key, const QString& value)
{
    std::lock_guard guard(m_mutex);
    m_values.insert(key, value);
}

void InMemorySecureStorage::Remove(const QString& key)
{
    std::lock_guard guard(m_mutex);
    m_values.remove(key);
}

QMap<QString, QString> InMemorySecureStorage::Snapshot() const
{
    std::lock_guard guard(m_mutex);
    return m_values;
}

int InMemorySecureStorage::GetCount(const QString& key) const
{
    std::lock_guard guard(m_mutex);
    return m_getCounts.value(key);
}

int InMemorySecureStorage::SetCount(const QString& key) const
{
    std::lock_guard guard(m_mutex);
    return m_setCounts.value(key, 0);
}

int InMemorySecureStorage::TotalSetCount() const
{
    std::lock_guard guard(m_mutex);
    int total = 0;
    for (int count : m_setCounts) {
        total += count;
    }
    return total;
}

int InMemorySecureStorage::SetCountWithPrefix(const QString& prefix) const
{
    std::lock_guard guard(m_mutex);
    int total = 0;
    for (auto it = m_setCounts.cbegin(); it != m_setCounts.cend(); ++it) {
        if (it.key().startsWith(prefix)) {
            total += it.value();
        }
    }
    return total;
}

void InMemorySecureStorage::SetFailurePolicy(FailurePolicy policy)
{
    std::lock_guard guard(m_mutex);
    m_failurePolicy = std::move(policy);
}

} // namespace Tollgard::Tests
