#pragma once

#include "core/async/CancellationToken.h"
#include "core/credentials/ICredentialStore.h"
#include "core/dyndns/INoIpUpdateCoordinator.h"
#include "core/ssh/IHostKeyStore.h"
#include "core/ssh/SshClient.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/monitoring/EndpointPollResult.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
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

    static SshConnectResult Success(std::shared_ptr<SshClient> client, std::chrono::milliseconds latency)
    {
        return {std::move(client), Monitoring::ConnectivityState::Reachable, std::nullopt, latency};
    }
    static SshConnectResult Failed(Monitoring::ConnectivityState state, QString message)
    {
        return {nullptr, state, std::move(message), std::nullopt};
    }

    bool operator==(const SshConnectResult&) const = default;
};

// The login user and the authentication methods of one connection.
struct SshLogin {
    QString Username;
    QList<SshAuthMethod> AuthMethods;
};

// The one way to reach a managed host over SSH with a stored endpoint: a
// fresh connection per operation, the endpoint's stored credential, the
// pinned host key, and every failure of the connection or the work turned
// into a result. Configuration faults (no usable credential, a failing
// store or dynamic-DNS check) are raised before anything is sent.
class SshEndpointOperations {
public:
    SshEndpointOperations() = delete;

    static constexpr std::chrono::milliseconds ConnectTimeout{8000};

    template<typename T>
    using Work = std::function<QCoro::Task<T>(SshClient& client, Async::CancellationToken token)>;

    // Connects, runs the work on the client, always disconnects. PolledAt is
    // taken first; Latency is the connect time alone.
    template<typename T>
    static QCoro::Task<Monitoring::EndpointPollResult<T>> RunAsync(Endpoints::EndpointConfig endpoint,
                                                                   Credentials::ICredentialStore& credentials,
                                                                   IHostKeyStore& hostKeys,
                                                                   DynDns::INoIpUpdateCoordinator& dynamicDns,
                                                                   Work<T> work, Async::CancellationToken token);

    // Awaits the dynamic-DNS check, builds the client, connects with the pin
    // enforced. With no pin stored, the presented key is accepted and, once
    // the login succeeded, stored as the endpoint's pin (trust on first use),
    // so later connections are held to it.
    static QCoro::Task<SshConnectResult> ConnectAsync(Endpoints::EndpointConfig endpoint,
                                                      Credentials::ICredentialStore& credentials,
                                                      IHostKeyStore& hostKeys,
                                                      DynDns::INoIpUpdateCoordinator& dynamicDns,
                                                      Async::CancellationToken token);

    static QCoro::Task<std::shared_ptr<SshClient>> CreateClientAsync(Endpoints::EndpointConfig endpoint,
                                                                     Credentials::ICredentialStore& credentials);

    // InvalidOperationError with a message naming the endpoint when the
    // credential reference cannot be used.
    static QCoro::Task<SshLogin> BuildAuthMethodsAsync(Endpoints::AuthMethod method,
                                                       std::optional<QUuid> credentialId, QString username,
                                                       Credentials::ICredentialStore& credentials,
                                                       QString endpointName);

    // Password, then keyboard-interactive answering every prompt with it.
    static QList<SshAuthMethod> BasicAuthMethods(const QString& password);

    // The single public-key method offering the Ed25519 key of a 32-byte seed.
    static SshAuthMethod Ed25519AuthMethod(const QByteArray& privateKeySeed);

    // Standard output of the command; exit status and standard error ignored.
    static QCoro::Task<QString> RunCommandAsync(SshClient& client, QString command, Async::CancellationToken token);

    // Standard output when the exit status is 0; otherwise fails with the
    // trimmed standard error, or with a text naming the exit status.
    static QCoro::Task<QString> RunCommandRequireSuccessAsync(SshClient& client, QString command,
                                                              Async::CancellationToken token);

    // Runs the command on a pool thread and hands back what it left: standard
    // output, standard error and exit status, none of them judged.
    static QCoro::Task<SshCommandResult> ExecuteAsync(SshClient& client, QString command,
                                                      Async::CancellationToken token);

    // Why a command failed: its trimmed standard error, or, when that is
    // blank, a text naming the exit status.
    static QString CommandFailureMessage(const SshCommandResult& result);

    // The text a failed connect without a message of its own reports.
    static QString ConnectFailedMessage();

    // The message of an exception, for failed results.
    static QString MessageOf(std::exception_ptr error);

    // Connects the client on the SSH pool; the failure, if any, comes back
    // (a cancelled hand-off is one too) instead of being raised.
    struct ConnectOutcome {
        std::exception_ptr Failure;
    };
    static QCoro::Task<ConnectOutcome> ConnectOnPoolAsync(std::shared_ptr<SshClient> client,
                                                              Async::CancellationToken token);

    // Disconnects on the SSH pool and lets the client go.
    static QCoro::Task<> DisposeClientAsync(std::shared_ptr<SshClient> client);
};

template<typename T>
QCoro::Task<Monitoring::EndpointPollResult<T>> SshEndpointOperations::RunAsync(
    Endpoints::EndpointConfig endpoint, Credentials::ICredentialStore& credentials, IHostKeyStore& hostKeys,
    DynDns::INoIpUpdateCoordinator& dynamicDns, Work<T> work, Async::CancellationToken token)
{
    using Result = Monitoring::EndpointPollResult<T>;
    const QDateTime polledAt = QDateTime::currentDateTimeUtc();

    SshConnectResult connected = co_await ConnectAsync(endpoint, credentials, hostKeys, dynamicDns, token);
    if (!connected.Client) {
        co_return Result::Failed(endpoint, connected.State, polledAt,
                                 connected.ErrorMessage.value_or(ConnectFailedMessage()));
    }

    std::shared_ptr<SshClient> client = std::move(connected.Client);
    std::optional<Result> result;
    try {
        T data = co_await work(*client, token);
        result = Result::Success(endpoint, std::move(data), polledAt, connected.Latency);
    } catch (...) {
        result = Result::Failed(endpoint, Monitoring::ConnectivityState::Unreachable, polledAt,
                                MessageOf(std::current_exception()));
    }
    co_await DisposeClientAsync(std::move(client));
    co_return std::move(*result);
}

} // namespace Tollgard::Core::Ssh
