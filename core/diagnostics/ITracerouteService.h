#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/Result.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Diagnostics {

// What one TTL-limited probe that went out found; silence is what the
// probe saw, not a failure of the probe.
struct TracerouteHop {
    std::int32_t Ttl = 0;
    // The destination, or the router that reported the expiry.
    std::optional<QString> IpAddress;
    std::int64_t RoundtripMs = 0;
    bool ReachedDestination = false;
    // No usable answer: no reply in time, or an unexpected status.
    bool TimedOut = false;
    // The unexpected ICMP status by name, for the log.
    std::optional<QString> Detail;

    bool operator==(const TracerouteHop&) const = default;
};

// The hop, or why nothing could be sent (HostNotFound: the name does not
// resolve, so no later hop will answer either; no right to send ICMP, with
// its statement).
using TracerouteHopResult = Result<TracerouteHop>;

class ITracerouteService {
public:
    virtual ~ITracerouteService() = default;

    virtual QCoro::Task<TracerouteHopResult> ProbeHopAsync(QString host, int ttl, int timeoutMs,
                                                           Async::CancellationToken ct) = 0;
};

} // namespace Tollgard::Core::Diagnostics
