#pragma once

#include "core/common/Failure.h"
#include "core/common/FailureKind.h"
#include "core/common/Result.h"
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
// the factories; Data is a value-initialised T unless the poll succeeded.
// PolledAt is when the operation began (UTC); equality compares it as an
// instant.
template<typename T>
struct EndpointPollResult {
    Endpoints::EndpointConfig Endpoint;
    // Follows the failure's kind: what the dashboard colours the host by.
    ConnectivityState State{};
    T Data{};
    QDateTime PolledAt;
    std::optional<std::chrono::milliseconds> Latency;
    // The one failure, made where the poll failed; a value on success.
    Result<> Outcome;
    // The status of the server's HTTP error reply, when that is the failure
    // (a Proxmox API's 403): whether asking again can bring another answer.
    std::optional<int> HttpStatus;

    static EndpointPollResult Success(Endpoints::EndpointConfig endpoint, T data, QDateTime polledAt,
                                      std::optional<std::chrono::milliseconds> latency = std::nullopt)
    {
        return {std::move(endpoint), ConnectivityState::Reachable, std::move(data), std::move(polledAt), latency, {},
                std::nullopt};
    }

    // A changed identity is TrustMismatch, any other kind Unreachable: the
    // host may well have answered (a refusal, a reply that could not be
    // read), so the kind, not the state, says why.
    static EndpointPollResult Failed(Endpoints::EndpointConfig endpoint, QDateTime polledAt, Core::Failure failure,
                                     std::optional<int> httpStatus = std::nullopt)
    {
        const ConnectivityState state = failure.Kind == FailureKind::IdentityChanged ? ConnectivityState::TrustMismatch
                                                                                     : ConnectivityState::Unreachable;
        return {std::move(endpoint),      state,     T{}, std::move(polledAt), std::nullopt,
                Fail(std::move(failure)), httpStatus};
    }

    // The failure of a first request returned as the result of the operation
    // that needed it, unchanged.
    template<typename Other>
    static EndpointPollResult CarryFailure(const EndpointPollResult<Other>& other)
    {
        return {other.Endpoint, other.State, T{}, other.PolledAt, std::nullopt, other.Outcome, other.HttpStatus};
    }

    bool operator==(const EndpointPollResult&) const = default;
};

// What a poll or an action of a service hands back.
template<typename T>
using PollTask = QCoro::Task<EndpointPollResult<T>>;

} // namespace Tollgard::Core::Monitoring
