#pragma once

#include "core/async/CancellationToken.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace Tollgard::Core::DynDns {

class IPublicIpProbe {
public:
    virtual ~IPublicIpProbe() = default;
    // The address the device's traffic comes from, as the echo service sees
    // it; none when the service cannot be reached or answers nothing useful.
    virtual QCoro::Task<std::optional<QString>> GetCurrentIpAsync(Async::CancellationToken token) = 0;
};

} // namespace Tollgard::Core::DynDns
