#pragma once

#include "core/common/Result.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::DynDns {

// Which network interface a forced update is sent through.
enum class PreferredNetworkInterface : std::int32_t {
    Automatic = 0,
    WiFi = 1,
    Cellular = 2,
};

// Which of the provider's two successes it answered.
enum class NoIpReply : std::int32_t {
    Updated = 0,
    Unchanged = 1,
};

// What a successful dynamic-DNS update did. Message is the English text for
// the log; a page words it from Reply and the address.
struct NoIpUpdate {
    QString Message;
    std::optional<QString> ResolvedIp;
    NoIpReply Reply = NoIpReply::Updated;

    bool operator==(const NoIpUpdate&) const = default;
};

// The update, or why there is none: the provider's refusals state their own
// sentence by key (a refused login leaves it to the kind), a failed request
// keeps the transport's kind and reason.
using NoIpUpdateResult = Result<NoIpUpdate>;

} // namespace Tollgard::Core::DynDns
