#include "core/storage/SynchronizableKeyStore.h"

#include "core/crypto/Random.h"

namespace Tollgard::Core::Storage {

const QString SynchronizableKeyStore::KeyName = QStringLiteral("tollgard.cloud-backup-key");

SynchronizableKeyStore::SynchronizableKeyStore(std::shared_ptr<Core::ISecureStorage> storage)
    : m_storage(std::move(storage))
{
}

QString SynchronizableKeyStore::GenerateKey()
{
    return QString::fromLatin1(Core::Crypto::RandomBytes(32).toBase64());
}

QCoro::Task<QString> SynchronizableKeyStore::GetOrCreateKeyAsync()
{
    auto held = co_await m_lock.LockAsync();
    // A read error propagates: only a key that is really absent is replaced.
    const auto stored = co_await m_storage->GetAsync(KeyName);
    if (stored && !stored->isEmpty()) {
        co_return *stored;
    }
    const QString key = GenerateKey();
    co_await m_storage->SetAsync(KeyName, key);
    co_return key;
}

} // namespace Tollgard::Core::Storage
