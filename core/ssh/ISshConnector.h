#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/Result.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/ssh/SshClient.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace Tollgard::Core::Ssh {

// A connection made to an endpoint: the caller owns the connected client
// and must disconnect it.
struct SshConnection {
    std::shared_ptr<SshClient> Client;
    // How long the connect and the login took.
    std::chrono::milliseconds Latency{0};

    bool operator==(const SshConnection&) const = default;
};

// The connection, or why there is none: an address or a stored value that
// cannot be used (InvalidInput, before anything is sent), another key than
// the pinned one (IdentityChanged at the Identity stage, nothing sent), a
// refused credential (Login), or the host not reached (Connect).
using SshConnectResult = Result<SshConnection>;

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
