#include "core/ssh/SshEndpointOperations.h"

#include "core/async/BlockingPool.h"
#include "core/ssh/PowerShell.h"
#include "core/ssh/SshLog.h"
#include "core/ssh/SshTexts.h"

namespace Tollgard::Core::Ssh {

QString SshEndpointOperations::ConnectFailedMessage() { return SshTexts::ConnectFailed(); }

QString SshEndpointOperations::MessageOf(std::exception_ptr error)
{
    if (!error) {
        return ConnectFailedMessage();
    }
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return ConnectFailedMessage();
    }
}

QCoro::Task<> SshEndpointOperations::DisposeClientAsync(std::shared_ptr<SshClient> client)
{
    if (!client) {
        co_return;
    }
    auto disconnect = [client] { client->Disconnect(); };
    co_await Async::RunBlocking(Async::SshThreadPool(), disconnect, Async::CancellationToken::None());
}

Failure SshEndpointOperations::ConnectFailureOf(const std::exception_ptr& failure,
                                                const Async::CancellationToken& token)
{
    FailureStage stage = FailureStage::Connect;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const SshHostKeyRejectedError&) {
            stage = FailureStage::Identity;
        } catch (const SshAuthenticationError&) {
            stage = FailureStage::Login;
        } catch (...) {
        }
    }
    return token.FailureOf(failure, stage);
}

QCoro::Task<SshEndpointOperations::ConnectOutcome> SshEndpointOperations::ConnectOnPoolAsync(
    std::shared_ptr<SshClient> client, Async::CancellationToken token)
{
    auto connect = [client] { client->Connect(); };
    ConnectOutcome outcome;
    {
        // A login step waits for the server up to the connect time-out each;
        // cutting the socket ends the wait as soon as the caller gives up.
        auto abort = token.Register([client] { client->Abort(); });
        try {
            co_await Async::RunBlocking(Async::SshThreadPool(), connect, token);
        } catch (...) {
            outcome.Failure = std::current_exception();
        }
    }
    if (outcome.Failure && token.IsCancellationRequested()) {
        outcome.Failure = std::make_exception_ptr(Async::OperationCanceledError());
    }
    co_return outcome;
}

QCoro::Task<SshCommandResult> SshEndpointOperations::ExecuteAsync(SshClient& client, QString command,
                                                                  Async::CancellationToken token)
{
    co_return co_await ExecuteAsync(client, std::move(command), ReadLength::Usual, std::move(token));
}

QCoro::Task<SshCommandResult> SshEndpointOperations::ExecuteAsync(SshClient& client, QString command, ReadLength length,
                                                                  Async::CancellationToken token)
{
    auto execute = [&client, command, length, token] { return client.Execute(command, length, token); };
    co_return co_await Async::RunBlocking(Async::SshThreadPool(), execute, token);
}

QString SshEndpointOperations::CommandFailureMessage(const SshCommandResult& result)
{
    // Windows hosts may wrap it in CLIXML; anything else passes unchanged.
    const QString standardError = PowerShell::ErrorText(result.StandardError);
    if (!standardError.isEmpty()) {
        return standardError;
    }
    const QString status = result.ExitStatus ? QString::number(*result.ExitStatus) : QString();
    return SshTexts::CommandFailed(status);
}

SshError SshEndpointOperations::CommandFailure(const SshCommandResult& result)
{
    const QString message = CommandFailureMessage(result);
    if (!PowerShell::ErrorText(result.StandardError).isEmpty()) {
        return SshError(FailureKind::HostError, message);
    }
    return result.ExitStatus ? SshError(FailureKind::HostError, message,
                                        UserText::Reason("ssh.commandFailed", {QString::number(*result.ExitStatus)}))
                             : SshError(FailureKind::HostError, message, UserText::Reason("ssh.commandFailedNoStatus"));
}

QCoro::Task<QString> SshEndpointOperations::RunCommandAsync(SshClient& client, QString command,
                                                            Async::CancellationToken token)
{
    SshCommandResult result = co_await ExecuteAsync(client, std::move(command), token);
    co_return QString::fromUtf8(result.StandardOutput);
}

QCoro::Task<QString> SshEndpointOperations::RunCommandRequireSuccessAsync(SshClient& client, QString command,
                                                                          Async::CancellationToken token)
{
    co_return co_await RunCommandRequireSuccessAsync(client, std::move(command), ReadLength::Usual, std::move(token));
}

QCoro::Task<QString> SshEndpointOperations::RunCommandRequireSuccessAsync(SshClient& client, QString command,
                                                                          ReadLength length,
                                                                          Async::CancellationToken token)
{
    SshCommandResult result = co_await ExecuteAsync(client, std::move(command), length, token);
    if (result.ExitStatus == 0) {
        co_return QString::fromUtf8(result.StandardOutput);
    }
    qCDebug(sshLog) << "A command ended with exit status" << result.ExitStatus.value_or(-1);
    throw CommandFailure(result);
}

} // namespace Tollgard::Core::Ssh
