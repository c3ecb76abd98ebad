#pragma once

#include "core/common/ReplaceOneByOne.h"
#include "core/endpoints/EndpointConfig.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QUuid>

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
    // Removes every endpoint with the id.
    virtual QCoro::Task<> DeleteAsync(QUuid id) = 0;

    // Replaces the whole list and returns the one it replaced. The stored
    // implementation does this in one write, so a backup import either
    // replaces the list or leaves it; this composed default is for doubles.
    virtual QCoro::Task<QList<EndpointConfig>> ReplaceAllAsync(QList<EndpointConfig> endpoints)
    {
        return ReplaceOneByOneAsync(*this, std::move(endpoints));
    }
};

} // namespace Tollgard::Core::Endpoints
