#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/FailureKind.h"
#include "core/common/UserText.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Diagnostics {

// What one TTL-limited probe found.
struct TracerouteHopResult {
    std::int32_t Ttl = 0;
    // The destination, or the router that reported the expiry.
    std::optional<QString> IpAddress;
    std::int64_t RoundtripMs = 0;
    bool ReachedDestination = false;
    // No usable answer: no reply in time, an unexpected status or an error.
    bool TimedOut = false;
    std::optional<QString> ErrorMessage;
    // Why nothing could be sent (HostNotFound: the name does not resolve, so
    // no later hop will answer either); None when a probe went out.
    FailureKind Kind = FailureKind::None;
    // Why nothing could be sent, in the application's own words (no right
    // to send ICMP), for the page to show in the user's language.
    std::optional<UserText> Statement;

    bool operator==(const TracerouteHopResult&) const = default;
};

class ITracerouteService {
public:
    virtual ~ITracerouteService() = default;

    virtual QCoro::Task<TracerouteHopResult> ProbeHopAsync(QString host, int ttl, int timeoutMs,
                                                           Async::CancellationToken ct) = 0;
};

} // namespace Tollgard::Core::Diagnostics
