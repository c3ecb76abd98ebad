#pragma once

#include "core/endpoints/EndpointConfig.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Endpoints {

// The one list of endpoints, in insertion order. Ids are not enforced unique.
// Operations take no cancellation token and fail only by raising: an
// unreadable stored list makes every operation fail and writes nothing.
class IEndpointStore {
public:
    virtual ~IEndpointStore() = default;

    // A new list on every call; changing it changes nothing stored.
    virtual QCoro::Task<QList<EndpointConfig>> GetAllAsync() = 0;
    // Appends the endpoint as it is.
    virtual QCoro::Task<> AddAsync(EndpointConfig endpoint) = 0;
    // Replaces the first stored endpoint with the same Id, keeping its place;
    // raises InvalidOperationError when there is none.
    virtual QCoro::Task<> UpdateAsync(EndpointConfig endpoint) = 0;
    // Sets the refresh settings of the first stored endpoint with the id,
    // leaving its other members as they are stored; raises
    // InvalidOperationError when there is none. A page that writes its whole
    // copy back would undo what changed meanwhile (a credential migration, a
    // cloud pull). Stores with a lock change it under the lock; the default
    // reads and writes back, for stores without one.
    virtual QCoro::Task<> UpdateRefreshSettingsAsync(QUuid id, bool autoRefreshEnabled, std::int32_t intervalSeconds);
    // Removes every endpoint with the id.
    virtual QCoro::Task<> DeleteAsync(QUuid id) = 0;

    // Replaces the whole list in one write, whatever is stored (an unreadable
    // value too: a backup import is how a damaged one is repaired), and
    // returns the stored text it replaced, for RestoreStoredTextAsync.
    virtual QCoro::Task<std::optional<QString>> ReplaceAllAsync(QList<EndpointConfig> endpoints) = 0;
    // Writes back text ReplaceAllAsync returned, exactly as it was.
    virtual QCoro::Task<> RestoreStoredTextAsync(std::optional<QString> text) = 0;
};

} // namespace Tollgard::Core::Endpoints
