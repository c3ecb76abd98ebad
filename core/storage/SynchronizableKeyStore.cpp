#include "core/storage/SynchronizableKeyStore.h"

namespace Tollgard::Core::Storage {

const QString SynchronizableKeyStore::KeyName = QStringLiteral("tollgard.cloud-backup-passphrase");

SynchronizableKeyStore::SynchronizableKeyStore(std::shared_ptr<Core::ISecureStorage> storage)
    : m_storage(std::move(storage))
{
}

QCoro::Task<std::optional<QString>> SynchronizableKeyStore::GetKeyAsync()
{
    // No store removes a value: an empty one is how a passphrase is taken away.
    auto stored = co_await m_storage->GetAsync(KeyName);
    if (!stored || stored->isEmpty()) {
        co_return std::nullopt;
    }
    co_return stored;
}

QCoro::Task<> SynchronizableKeyStore::SetKeyAsync(QString passphrase)
{
    co_await m_storage->SetAsync(KeyName, passphrase);
}

} // namespace Tollgard::Core::Storage
