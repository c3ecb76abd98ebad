#pragma once

#include "core/common/Result.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Diagnostics {

// What the network answered to one echo request that went out.
enum class PingAnswer : std::int32_t {
    // The echo reply came.
    Reply = 0,
    // Nothing came in time.
    NoReply = 1,
    // The network reported the destination out of reach (an ICMP error).
    Unreachable = 2,
};

// One echo request that went out, and what came back: no answer is what
// the probe saw, not a failure of the probe.
struct PingEcho {
    PingAnswer Answer = PingAnswer::Reply;
    // The replying address in standard text form, on a reply.
    std::optional<QString> IpAddress;
    // Round-trip time on a reply, 0 otherwise.
    std::int64_t RoundtripMs = 0;
    // What the network reported instead, in English, for Unreachable.
    QString Detail;

    bool operator==(const PingEcho&) const = default;
};

// The echo, or why nothing could be sent (a name that does not resolve, no
// right to send ICMP), which no later probe changes.
using PingProbeResult = Result<PingEcho>;

} // namespace Tollgard::Core::Diagnostics
