#pragma once

#include "core/async/CancellationToken.h"

#include <qcoro/qcorotask.h>

namespace Tollgard::Core::Ssh {

// Awaited before every connection the connector makes; a failure stops the
// connection before anything is sent. (The dynamic-DNS coordinator is one:
// the host name must point at the device's address before it is used.)
class ISshBeforeConnectHook {
public:
    virtual ~ISshBeforeConnectHook() = default;
    virtual QCoro::Task<> BeforeConnectAsync(Async::CancellationToken token) = 0;
};

} // namespace Tollgard::Core::Ssh
