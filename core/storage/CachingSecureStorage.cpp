#include "core/storage/CachingSecureStorage.h"

namespace Tollgard::Core::Storage {

std::optional<std::optional<QString>> CachingSecureStorage::Cached(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_values.constFind(key);
    if (found == m_values.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

std::shared_ptr<Async::AsyncLock> CachingSecureStorage::LockFor(const QString& key)
{
    std::lock_guard lock(m_mutex);
    auto& slot = m_locks[key];
    if (!slot) {
        slot = std::make_shared<Async::AsyncLock>();
    }
    return slot;
}

QCoro::Task<std::optional<QString>> CachingSecureStorage::GetAsync(QString key)
{
    if (auto cached = Cached(key)) {
        co_return *cached;
    }
    const std::shared_ptr<Async::AsyncLock> keyLock = LockFor(key);
    auto held = co_await keyLock->LockAsync(Async::CancellationToken::None());
    // Another read of the key may have finished while this one waited.
    if (auto cached = Cached(key)) {
        co_return *cached;
    }
    std::optional<QString> value = co_await m_inner->GetAsync(key);
    {
        std::lock_guard lock(m_mutex);
        m_values.insert(key, value);
    }
    co_return value;
}

QCoro::Task<> CachingSecureStorage::SetAsync(QString key, QString value)
{
    const std::shared_ptr<Async::AsyncLock> keyLock = LockFor(key);
    auto held = co_await keyLock->LockAsync(Async::CancellationToken::None());
    {
        // Whatever the write's outcome, the old value is no longer known to
        // be the stored one.
        std::lock_guard lock(m_mutex);
        m_values.remove(key);
    }
    co_await m_inner->SetAsync(key, value);
    std::lock_guard lock(m_mutex);
    m_values.insert(key, value);
}

} // namespace Tollgard::Core::Storage
