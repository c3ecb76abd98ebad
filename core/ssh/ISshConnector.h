#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/FailureKind.h"
#include "core/common/UserText.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/monitoring/EndpointPollResult.h"
#include "core/ssh/SshClient.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace Tollgard::Core::Ssh {

// The outcome of connecting to an endpoint. On success the caller owns the
// connected client and must disconnect it.
struct SshConnectResult {
    std::shared_ptr<SshClient> Client;
    Monitoring::ConnectivityState State{};
    std::optional<QString> ErrorMessage;
    std::optional<std::chrono::milliseconds> Latency;
    FailureKind Kind = FailureKind::None;
    // A refusal in the application's own words (an address that cannot be
    // used), for the page to word; ErrorMessage then holds its key.
    std::optional<UserText> Statement;

    static SshConnectResult Success(std::shared_ptr<SshClient> client, std::chrono::milliseconds latency)
    {
        return {std::move(client), Monitoring::ConnectivityState::Reachable, std::nullopt, latency, FailureKind::None,
                std::nullopt};
    }
    static SshConnectResult Failed(Monitoring::ConnectivityState state, QString message, FailureKind kind)
    {
        return {nullptr, state, std::move(message), std::nullopt, kind, std::nullopt};
    }

    bool operator==(const SshConnectResult&) const = default;
};

// The one way to open an SSH connection to a stored endpoint: the
// endpoint's stored credential, the pinned host key, the before-connect hook
// first. Made once for the process; every SSH service and the terminal
// session take it.
class ISshConnector {
public:
    virtual ~ISshConnector() = default;

    // Awaits the hook, builds the client, connects with the pin enforced.
    // With no pin stored, the presented key is accepted and, once the login
    // succeeded, stored as the endpoint's pin (trust on first use), so later
    // connections are held to it. Connection failures come back as the
    // result; configuration faults (no usable credential, a failing store or
    // hook) are raised before anything is sent, and the caller's cancellation
    // propagates.
    virtual QCoro::Task<SshConnectResult> ConnectAsync(Endpoints::EndpointConfig endpoint,
                                                       Async::CancellationToken token) = 0;
};

} // namespace Tollgard::Core::Ssh
