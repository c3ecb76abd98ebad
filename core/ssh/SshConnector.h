#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/Result.h"
#include "core/credentials/ICredentialStore.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/monitoring/EndpointPollResult.h"
#include "core/ssh/IHostKeyStore.h"
#include "core/ssh/ISshBeforeConnectHook.h"
#include "core/ssh/ISshConnector.h"
#include "core/ssh/SshClient.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace Tollgard::Core::Ssh {

// The login user and the authentication methods of one connection.
struct SshLogin {
    QString Username;
    QList<SshAuthMethod> AuthMethods;
};

// How long a command may run: a read, given up by the client after Read on
// any host (and ended by a POSIX host itself a few seconds later), and a
// command its caller cannot call off (an action once sent), ended by a POSIX
// host after Action. Reads that take long on a healthy host get LongRead:
// every read of a Windows host (PowerShell loading its modules cold takes
// 20 s and more) and those a service marks long (ReadLength::Long: the ESXi
// guest listing asks the host once per machine, a few hundred milliseconds
// each). Read bounds below the pages' own poll budgets (the dashboard's, an
// object page's, a Hyper-V guest's reads: ReadBudgetFloor() and more; a
// guest's container list, a usual read, 20 s) let them tell a hung command
// from a host that never answered.
struct SshRemoteBounds {
    std::chrono::seconds Read{18};
    std::chrono::seconds Action{1800};
    std::chrono::seconds LongRead{45};
};

class SshConnector final : public ISshConnector {
public:
    static constexpr std::chrono::milliseconds ConnectTimeout{8000};
    static constexpr std::chrono::milliseconds IdleTimeout{30'000};

    // The stores and the hook must outlive the connector; the hook may be null.
    using RemoteBounds = SshRemoteBounds;

    SshConnector(Credentials::ICredentialStore& credentials, IHostKeyStore& hostKeys,
                 ISshBeforeConnectHook* beforeConnect = nullptr,
                 std::chrono::milliseconds connectTimeout = ConnectTimeout,
                 std::chrono::milliseconds idleTimeout = IdleTimeout, RemoteBounds bounds = {});

    QCoro::Task<SshConnectResult> ConnectAsync(Endpoints::EndpointConfig endpoint,
                                               Async::CancellationToken token) override;

    // The client of the endpoint with its login, not yet connected.
    QCoro::Task<std::shared_ptr<SshClient>> CreateClientAsync(Endpoints::EndpointConfig endpoint);

    // InvalidOperationError with a message naming the endpoint when the
    // credential reference cannot be used.
    static QCoro::Task<SshLogin> BuildAuthMethodsAsync(Endpoints::AuthMethod method, std::optional<QUuid> credentialId,
                                                       QString username, Credentials::ICredentialStore& credentials,
                                                       QString endpointName);

    // Password, then keyboard-interactive answering every prompt with it.
    static QList<SshAuthMethod> BasicAuthMethods(const QString& password);

    // The single public-key method offering the Ed25519 key of a 32-byte seed.
    static SshAuthMethod Ed25519AuthMethod(const QByteArray& privateKeySeed);

private:
    Credentials::ICredentialStore& m_credentials;
    IHostKeyStore& m_hostKeys;
    ISshBeforeConnectHook* m_beforeConnect;
    std::chrono::milliseconds m_connectTimeout;
    std::chrono::milliseconds m_idleTimeout;
    RemoteBounds m_bounds;
};

// What a page that polls a host over SSH gives one poll at least, for a
// long read to finish within it: the connect and the longest read bound.
constexpr std::chrono::milliseconds ReadBudgetFloor()
{
    return SshConnector::ConnectTimeout + SshRemoteBounds{}.LongRead;
}

} // namespace Tollgard::Core::Ssh
