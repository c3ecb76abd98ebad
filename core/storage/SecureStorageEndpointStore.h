#pragma once

#include "core/storage/SecureJsonValue.h"
#include "core/endpoints/IEndpointStore.h"

namespace Tollgard::Core::Storage {

// The endpoint list as one secure-store value: the compact JSON array of the
// endpoints in list order.
class SecureStorageEndpointStore final : public Core::Endpoints::IEndpointStore {
public:
    explicit SecureStorageEndpointStore(std::shared_ptr<Core::ISecureStorage> storage);

    QCoro::Task<QList<Core::Endpoints::EndpointConfig>> GetAllAsync() override;
    QCoro::Task<> AddAsync(Core::Endpoints::EndpointConfig endpoint) override;
    QCoro::Task<> UpdateAsync(Core::Endpoints::EndpointConfig endpoint) override;
    QCoro::Task<> UpdateRefreshSettingsAsync(QUuid id, bool autoRefreshEnabled, std::int32_t intervalSeconds) override;
    QCoro::Task<> DeleteAsync(QUuid id) override;
    QCoro::Task<std::optional<QString>> ReplaceAllAsync(QList<Core::Endpoints::EndpointConfig> endpoints) override;
    QCoro::Task<> RestoreStoredTextAsync(std::optional<QString> text) override;

private:
    SecureJsonValue<QList<Core::Endpoints::EndpointConfig>> m_value;
};

} // namespace Tollgard::Core::Storage
