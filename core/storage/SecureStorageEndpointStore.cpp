#include "core/storage/SecureStorageEndpointStore.h"

#include "core/storage/StorageKeys.h"
#include "core/storage/StorageTexts.h"

namespace Tollgard::Core::Storage {

using Core::Endpoints::EndpointConfig;

SecureStorageEndpointStore::SecureStorageEndpointStore(std::shared_ptr<Core::ISecureStorage> storage)
    : m_value(std::move(storage), StorageKeys::Endpoints)
{
}

QCoro::Task<QList<EndpointConfig>> SecureStorageEndpointStore::GetAllAsync() { return Storage::GetAllAsync(m_value); }

QCoro::Task<> SecureStorageEndpointStore::AddAsync(EndpointConfig endpoint)
{
    return AppendAsync(m_value, std::move(endpoint));
}

QCoro::Task<> SecureStorageEndpointStore::UpdateAsync(EndpointConfig endpoint)
{
    return m_value.MutateAsync([endpoint = std::move(endpoint)](QList<EndpointConfig>& list) {
        const auto index = FindFirst(list, [&](const EndpointConfig& e) { return e.Id == endpoint.Id; });
        if (index < 0) {
            throw Core::InvalidOperationError(FailureKind::Failed,
                                              StorageTexts::NotStored(StoredKind::Endpoint, endpoint.Id),
                                              StorageTexts::NotStoredReason(StoredKind::Endpoint, endpoint.Id));
        }
        list[index] = endpoint;
    });
}

QCoro::Task<> SecureStorageEndpointStore::UpdateRefreshSettingsAsync(QUuid id, bool autoRefreshEnabled,
                                                                     std::int32_t intervalSeconds)
{
    return m_value.MutateAsync([id, autoRefreshEnabled, intervalSeconds](QList<EndpointConfig>& list) {
        const auto index = FindFirst(list, [&](const EndpointConfig& e) { return e.Id == id; });
        if (index < 0) {
            throw Core::InvalidOperationError(FailureKind::Failed, StorageTexts::NotStored(StoredKind::Endpoint, id),
                                              StorageTexts::NotStoredReason(StoredKind::Endpoint, id));
        }
        list[index].AutoRefreshEnabled = autoRefreshEnabled;
        list[index].RefreshIntervalSeconds = intervalSeconds;
    });
}

QCoro::Task<> SecureStorageEndpointStore::DeleteAsync(QUuid id)
{
    return RemoveAllAsync(m_value, [id](const EndpointConfig& e) { return e.Id == id; });
}

QCoro::Task<std::optional<QString>> SecureStorageEndpointStore::ReplaceAllAsync(QList<EndpointConfig> endpoints)
{
    return m_value.OverwriteAsync(std::move(endpoints));
}

QCoro::Task<> SecureStorageEndpointStore::RestoreStoredTextAsync(std::optional<QString> text)
{
    return m_value.PutBackAsync(std::move(text));
}

} // namespace Tollgard::Core::Storage
