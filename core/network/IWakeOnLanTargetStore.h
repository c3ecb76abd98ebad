#pragma once

#include "core/network/WakeOnLanTarget.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace Tollgard::Core::Network {

// The saved Wake-on-LAN targets, in insertion order, with no duplicate check.
class IWakeOnLanTargetStore {
public:
    virtual ~IWakeOnLanTargetStore() = default;

    virtual QCoro::Task<QList<WakeOnLanTarget>> GetAllAsync() = 0;
    virtual QCoro::Task<> AddAsync(WakeOnLanTarget target) = 0;
    // Puts the target in the place of the one with its id, or appends it:
    // one write, so a replaced target is never missing in between.
    virtual QCoro::Task<> SaveAsync(WakeOnLanTarget target) = 0;
    // Removes every target with the id.
    virtual QCoro::Task<> DeleteAsync(QUuid id) = 0;

    // Replaces the whole list in one write, whatever is stored (an unreadable
    // value too), and returns the stored text it replaced, for
    // RestoreStoredTextAsync.
    virtual QCoro::Task<std::optional<QString>> ReplaceAllAsync(QList<WakeOnLanTarget> targets) = 0;
    // Writes back text ReplaceAllAsync returned, exactly as it was.
    virtual QCoro::Task<> RestoreStoredTextAsync(std::optional<QString> text) = 0;
};

} // namespace Tollgard::Core::Network
