#pragma once

#include "core/async/CancellationToken.h"
#include "core/diagnostics/PingProbeResult.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace Tollgard::Core::Diagnostics {

class IPingService {
public:
    virtual ~IPingService() = default;

    // One echo request; failures come back in the result, only the caller's
    // cancellation raises.
    virtual QCoro::Task<PingProbeResult> PingOnceAsync(QString host, int timeoutMs, Async::CancellationToken ct) = 0;
};

} // namespace Tollgard::Core::Diagnostics
