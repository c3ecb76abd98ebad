#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace Tollgard::Core::DynDns {

// Remembers the last public address the dynamic-DNS provider confirmed, across
// restarts. Every operation completes at once.
class INoIpStateStore {
public:
    virtual ~INoIpStateStore() = default;

    virtual QCoro::Task<std::optional<QString>> GetLastKnownIpAsync() = 0;
    virtual QCoro::Task<> SaveLastKnownIpAsync(QString address) = 0;
};

} // namespace Tollgard::Core::DynDns
