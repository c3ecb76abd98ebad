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

void CheckListingOutcome(const SshCommandResult& result, bool foundJson, bool emptyList)
{
    const bool exitedWell = result.ExitStatus == 0;
    const bool wroteErrors = !QString::fromUtf8(result.StandardError).trimmed().isEmpty();
    if ((!foundJson && (!exitedWell || wroteErrors)) || (emptyList && !exitedWell)) {
        throw SshError(SshEndpointOperations::CommandFailureMessage(result));
    }
}

QString WindowsListingCommand(const QString& body)
{
    return PowerShell::EncodedCommand(QLatin1StringView(PowerShell::QuietPreamble)
                                      + QLatin1StringView(PowerShell::Utf8WriterFunction)
                                      + QStringLiteral("$ErrorActionPreference='Stop';try{") + body
                                      + QStringLiteral("}catch{[Console]::Error.WriteLine($_.Exception.Message);exit 1}"));
}

} // namespace Tollgard::Core::Ssh
