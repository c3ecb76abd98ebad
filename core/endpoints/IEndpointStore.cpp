#include "core/endpoints/IEndpointStore.h"

#include "core/common/Errors.h"

namespace Tollgard::Core::Endpoints {

QCoro::Task<> IEndpointStore::UpdateRefreshSettingsAsync(QUuid id, bool autoRefreshEnabled,
                                                         std::int32_t intervalSeconds)
{
    auto all = co_await GetAllAsync();
    for (auto& endpoint : all) {
        if (endpoint.Id == id) {
            endpoint.AutoRefreshEnabled = autoRefreshEnabled;
            endpoint.RefreshIntervalSeconds = intervalSeconds;
            co_await UpdateAsync(endpoint);
            co_return;
        }
    }
    // Removed meanwhile (by another window or a synchronisation).
    const QString shown = id.toString(QUuid::WithoutBraces);
    throw InvalidOperationError(FailureKind::Failed,
                                QStringLiteral("Endpoint: ") + shown + QStringLiteral(" is not stored."),
                                UserText::Reason("storage.endpointNotStored", {shown}));
}

} // namespace Tollgard::Core::Endpoints
