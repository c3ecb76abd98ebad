#pragma once

#include "core/common/FailureKind.h"
#include "core/common/UserText.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Diagnostics {

// The outcome of one ICMP echo request.
struct PingProbeResult {
    bool Success = false;
    // The replying address in standard text form, on success.
    std::optional<QString> IpAddress;
    // Round-trip time on success, 0 otherwise.
    std::int64_t RoundtripMs = 0;
    // Why no reply came, on failure.
    std::optional<QString> ErrorMessage;
    // Why no reply came (TimedOut, HostNotFound, Unreachable, ...); None on success.
    FailureKind Kind = FailureKind::None;
    // A probe went out; false when nothing could be sent (a name that does
    // not resolve, no right to send ICMP), which no later probe changes.
    bool Sent = true;
    // Why nothing could be sent, in the application's own words (no right
    // to send ICMP), for the page to show in the user's language.
    std::optional<UserText> Statement;

    bool operator==(const PingProbeResult&) const = default;
};

} // namespace Tollgard::Core::Diagnostics
