#pragma once

#include "core/diagnostics/IPingService.h"

#include <cstdint>

namespace Tollgard::Core::Diagnostics {

class PingService : public IPingService {
public:
    QCoro::Task<PingProbeResult> PingOnceAsync(QString host, int timeoutMs, Async::CancellationToken ct) override;

    // The failure text of a status other than success.
    static QString DescribeStatus(std::int32_t status);
};

} // namespace Tollgard::Core::Diagnostics
