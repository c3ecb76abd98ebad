#pragma once

#include "core/common/Failure.h"
#include "core/common/FailureKind.h"
#include "core/common/UserText.h"
#include "core/endpoints/EndpointConfig.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

namespace Tollgard::Core::Monitoring {

enum class ConnectivityState : std::int32_t {
    Reachable = 0,
    // Any failure: transport, time-out, HTTP, authentication, command or parse.
    Unreachable = 1,
    // The peer's certificate or host key differs from the pinned fingerprint.
    TrustMismatch = 2,
};

// The outcome of one poll or remote action on an endpoint. Made only through
// the three factories; Data is a value-initialised T unless the poll succeeded.
// PolledAt is when the operation began (UTC); equality compares it as an
// instant.
template<typename T>
struct EndpointPollResult {
    Endpoints::EndpointConfig Endpoint;
    ConnectivityState State{};
    T Data{};
    std::optional<QString> ErrorMessage;
    QDateTime PolledAt;
    std::optional<std::chrono::milliseconds> Latency;
    // Why it failed; None on success.
    FailureKind Kind = FailureKind::None;
    // A failure the service states in the application's own words (a
    // console a demonstration endpoint does not have): the page shows it in
    // the user's language; ErrorMessage then holds its key, for the logs.
    std::optional<UserText> Statement;
    // The status of the server's HTTP error reply, when that is the failure
    // (a Proxmox API's 403): whether asking again can bring another answer.
    std::optional<int> HttpStatus;

    static EndpointPollResult Success(Endpoints::EndpointConfig endpoint, T data, QDateTime polledAt,
                                      std::optional<std::chrono::milliseconds> latency = std::nullopt)
    {
        return {std::move(endpoint), ConnectivityState::Reachable,
                std::move(data),     std::nullopt,
                std::move(polledAt), latency,
                FailureKind::None,   std::nullopt,
                std::nullopt};
    }

    // The state is stored as given; callers pass Unreachable or TrustMismatch.
    // The kind says why: the host may well have answered (a refusal, a reply
    // that could not be read), so no state stands in for it.
    static EndpointPollResult Failed(Endpoints::EndpointConfig endpoint, ConnectivityState state, QDateTime polledAt,
                                     QString message, FailureKind kind)
    {
        return {std::move(endpoint), state, T{},          std::move(message), std::move(polledAt),
                std::nullopt,        kind,  std::nullopt, std::nullopt};
    }
    static EndpointPollResult Failed(Endpoints::EndpointConfig endpoint, ConnectivityState state, QDateTime polledAt,
                                     UserText statement, FailureKind kind)
    {
        EndpointPollResult result = Failed(std::move(endpoint), state, std::move(polledAt), statement.ForLog(), kind);
        result.Statement = std::move(statement);
        return result;
    }
    // The message in the host's or the library's words, for the logs, and
    // the same by key (a reason, UserText::Reason) for the page.
    static EndpointPollResult Failed(Endpoints::EndpointConfig endpoint, ConnectivityState state, QDateTime polledAt,
                                     QString message, FailureKind kind, UserText statement)
    {
        EndpointPollResult result = Failed(std::move(endpoint), state, std::move(polledAt), std::move(message), kind);
        result.Statement = std::move(statement);
        return result;
    }

    // A failure the work reported as the one failure type: a changed
    // identity is TrustMismatch, any other kind Unreachable.
    static EndpointPollResult Failed(Endpoints::EndpointConfig endpoint, QDateTime polledAt, const Failure& failure)
    {
        const ConnectivityState state = failure.Kind == FailureKind::IdentityChanged ? ConnectivityState::TrustMismatch
                                                                                     : ConnectivityState::Unreachable;
        EndpointPollResult result =
            Failed(std::move(endpoint), state, std::move(polledAt), failure.Message, failure.Kind);
        result.Statement = failure.Statement;
        return result;
    }

    // The failure of a first request returned as the result of the operation
    // that needed it; the state is copied unchanged, whatever it is.
    template<typename Other>
    static EndpointPollResult CarryFailure(const EndpointPollResult<Other>& other)
    {
        return {other.Endpoint,  other.State,     T{}, other.ErrorMessage, other.PolledAt, std::nullopt, other.Kind,
                other.Statement, other.HttpStatus};
    }

    bool operator==(const EndpointPollResult&) const = default;
};

// What a poll or an action of a service hands back.
template<typename T>
using PollTask = QCoro::Task<EndpointPollResult<T>>;

} // namespace Tollgard::Core::Monitoring
