#include "core/ssh/SshServiceBase.h"

#include "core/ssh/PowerShell.h"

namespace Tollgard::Core::Ssh {

namespace {

QCoro::Task<QString> RunCommand(SshClient& client, QString command, Async::CancellationToken token)
{
    co_return co_await SshEndpointOperations::RunCommandRequireSuccessAsync(client, std::move(command),
                                                                            std::move(token));
}

} // namespace

QCoro::Task<Monitoring::EndpointPollResult<QString>> SshServiceBase::RunRequiringSuccessAsync(
    Endpoints::EndpointConfig endpoint, QString command, Async::CancellationToken token)
{
    return RunAsync<QString>(
        std::move(endpoint),
        [command = std::move(command)](SshClient& client, Async::CancellationToken workToken) {
            return RunCommand(client, command, std::move(workToken));
        },
        std::move(token));
}

QCoro::Task<Monitoring::EndpointPollResult<QString>> SshServiceBase::RunActionRequiringSuccessAsync(
    Endpoints::EndpointConfig endpoint, QString command, Async::CancellationToken token)
{
    return RunActionAsync<QString>(
        std::move(endpoint),
        [command = std::move(command)](SshClient& client, Async::CancellationToken workToken) {
            return RunCommand(client, command, std::move(workToken));
        },
        std::move(token));
}

void CheckListingOutcome(const SshCommandResult& result, bool foundJson, bool emptyList)
{
    const bool exitedWell = result.ExitStatus == 0;
    const bool wroteErrors = !PowerShell::ErrorText(result.StandardError).isEmpty();
    if ((!foundJson && (!exitedWell || wroteErrors)) || (emptyList && !exitedWell)) {
        throw SshEndpointOperations::CommandFailure(result);
    }
}

QString WindowsListingCommand(const QString& body)
{
    return PowerShell::EncodedCommand(PowerShell::StoppingScript(body));
}

QCoro::Task<QString> RunWindowsScriptAsync(SshClient& client, QString command, Async::CancellationToken token)
{
    const SshCommandResult result =
        co_await SshEndpointOperations::ExecuteAsync(client, std::move(command), std::move(token));
    if (result.ExitStatus != 0) {
        throw SshEndpointOperations::CommandFailure(result);
    }
    co_return QString::fromUtf8(result.StandardOutput);
}

} // namespace Tollgard::Core::Ssh
