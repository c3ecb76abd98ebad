#pragma once

#include "core/common/FailureKind.h"
#include "core/common/UserText.h"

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

// What the provider or the transport answered, as a value for the page to
// word: the provider's documented replies, then the failures before one.
enum class NoIpReply : std::int32_t {
    Updated = 0,
    Unchanged = 1,
    NoHost = 2,
    BadAuth = 3,
    BadAgent = 4,
    NotDonator = 5,
    Abuse = 6,
    ServerProblem = 7,
    NotFqdn = 8,
    // A reply none of the above, or an HTTP error status.
    Unrecognised = 9,
    HttpFailure = 10,
    // No reply: the chosen interface has no address, no account is stored,
    // or the request failed (its kind says how).
    NoInterface = 11,
    NoAccount = 12,
    NoReply = 13,
};

// The outcome of one dynamic-DNS update. Message is the English text for the
// log; a page words the outcome from Reply and Kind.
struct NoIpUpdateResult {
    bool Success = false;
    QString Message;
    std::optional<QString> ResolvedIp;
    NoIpReply Reply = NoIpReply::NoReply;
    // Why it failed; None on success.
    FailureKind Kind = FailureKind::None;
    // Why the provider refused, by key (its HTTP status), for the page.
    std::optional<UserText> Statement;

    static NoIpUpdateResult Ok(QString message, std::optional<QString> resolvedIp, NoIpReply reply = NoIpReply::Updated)
    {
        return {true, std::move(message), std::move(resolvedIp), reply, FailureKind::None};
    }
    static NoIpUpdateResult Fail(QString message, NoIpReply reply, FailureKind kind)
    {
        return {false, std::move(message), std::nullopt, reply, kind};
    }

    bool operator==(const NoIpUpdateResult&) const = default;
};

} // namespace Tollgard::Core::DynDns
