#pragma once

#include "core/common/ReplaceOneByOne.h"
#include "core/network/WakeOnLanTarget.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QUuid>

namespace Tollgard::Core::Network {

// The saved Wake-on-LAN targets, in insertion order, with no duplicate check.
class IWakeOnLanTargetStore {
public:
    virtual ~IWakeOnLanTargetStore() = default;

    virtual QCoro::Task<QList<WakeOnLanTarget>> GetAllAsync() = 0;
    virtual QCoro::Task<> AddAsync(WakeOnLanTarget target) = 0;
    // Removes every target with the id.
    virtual QCoro::Task<> DeleteAsync(QUuid id) = 0;

    // Replaces the whole list and returns the one it replaced (one write in
    // the stored implementation; this composed default is for doubles).
    virtual QCoro::Task<QList<WakeOnLanTarget>> ReplaceAllAsync(QList<WakeOnLanTarget> targets)
    {
        return ReplaceOneByOneAsync(*this, std::move(targets));
    }
};

} // namespace Tollgard::Core::Network
