#pragma once

#include "core/async/CancellationToken.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/monitoring/EndpointPollResult.h"
#include "core/ssh/ISshConnector.h"
#include "core/ssh/SshClient.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace Tollgard::Core::Ssh {

// What every SSH operation on a stored endpoint shares: a fresh connection
// per operation through the connector, the work run on it, every failure of
// the connection or the work turned into a result, and the commands run on a
// connected client.
class SshEndpointOperations {
public:
    SshEndpointOperations() = delete;

    template<typename T>
    using Work = std::function<QCoro::Task<T>(SshClient& client, Async::CancellationToken token)>;

    // Connects, runs the work on the client, always disconnects. PolledAt is
    // taken first; Latency is the connect time alone. Every failure of the
    // connection or the work becomes a failed result, except the caller's
    // cancellation, which propagates (after the disconnect).
    template<typename T>
    static QCoro::Task<Monitoring::EndpointPollResult<T>> RunAsync(ISshConnector& connector,
                                                                   Endpoints::EndpointConfig endpoint, Work<T> work,
                                                                   Async::CancellationToken token);

    // Standard output of the command; exit status and standard error ignored.
    static QCoro::Task<QString> RunCommandAsync(SshClient& client, QString command, Async::CancellationToken token);

    // Standard output when the exit status is 0; otherwise fails with the
    // trimmed standard error, or with a text naming the exit status.
    static QCoro::Task<QString> RunCommandRequireSuccessAsync(SshClient& client, QString command,
                                                              Async::CancellationToken token);
    // The same for a read that takes long on a healthy host (ReadLength::Long).
    static QCoro::Task<QString> RunCommandRequireSuccessAsync(SshClient& client, QString command, ReadLength length,
                                                              Async::CancellationToken token);

    // Runs the command on a pool thread and hands back what it left: standard
    // output, standard error and exit status, none of them judged.
    static QCoro::Task<SshCommandResult> ExecuteAsync(SshClient& client, QString command,
                                                      Async::CancellationToken token);
    static QCoro::Task<SshCommandResult> ExecuteAsync(SshClient& client, QString command, ReadLength length,
                                                      Async::CancellationToken token);

    // Why a command failed: its trimmed standard error, or, when that is
    // blank, a text naming the exit status.
    static QString CommandFailureMessage(const SshCommandResult& result);
    // The same as the host error to raise: the host's standard error stands
    // as it is; the text naming the exit status is ours, so it goes by key
    // too.
    static SshError CommandFailure(const SshCommandResult& result);

    // The text a failed connect without a message of its own reports.
    static QString ConnectFailedMessage();

    // The message of an exception, for failed results.
    static QString MessageOf(std::exception_ptr error);

    // Connects the client on the SSH pool; the failure, if any, comes back
    // (a cancelled hand-off is one too) instead of being raised, for the
    // caller to judge.
    struct ConnectOutcome {
        std::exception_ptr Failure;
    };
    static QCoro::Task<ConnectOutcome> ConnectOnPoolAsync(std::shared_ptr<SshClient> client,
                                                          Async::CancellationToken token);
    // What a connect under `token` raised, at the stage the client raised it
    // in: another key than the one it was held to is Identity, a refused
    // credential Login, anything else Connect.
    static Failure ConnectFailureOf(const std::exception_ptr& failure, const Async::CancellationToken& token);

    // Disconnects on the SSH pool and lets the client go.
    static QCoro::Task<> DisposeClientAsync(std::shared_ptr<SshClient> client);
};

template<typename T>
QCoro::Task<Monitoring::EndpointPollResult<T>> SshEndpointOperations::RunAsync(ISshConnector& connector,
                                                                               Endpoints::EndpointConfig endpoint,
                                                                               Work<T> work,
                                                                               Async::CancellationToken token)
{
    using Result = Monitoring::EndpointPollResult<T>;
    const QDateTime polledAt = QDateTime::currentDateTimeUtc();

    SshConnectResult connected = co_await connector.ConnectAsync(endpoint, token);
    if (!connected) {
        co_return Result::Failed(endpoint, polledAt, connected.error());
    }

    std::shared_ptr<SshClient> client = std::move(connected->Client);
    const std::chrono::milliseconds latency = connected->Latency;
    std::optional<Result> result;
    std::exception_ptr cancellation;
    try {
        T data = co_await work(*client, token);
        result = Result::Success(endpoint, std::move(data), polledAt, latency);
    } catch (...) {
        if (token.IsCancellationOf(std::current_exception())) {
            cancellation = std::current_exception();
        } else {
            // Connected: a deadline that passed now is the command's, not
            // the host's, which did answer.
            Failure failure = token.FailureOf(std::current_exception(), FailureStage::Command);
            if (failure.Kind == FailureKind::TimedOut) {
                failure.Kind = FailureKind::CommandTimedOut;
            }
            result = Result::Failed(endpoint, polledAt, std::move(failure));
        }
    }
    co_await DisposeClientAsync(std::move(client));
    if (cancellation) {
        std::rethrow_exception(cancellation);
    }
    co_return std::move(*result);
}

} // namespace Tollgard::Core::Ssh
