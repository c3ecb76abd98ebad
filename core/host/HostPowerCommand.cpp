#include "core/host/HostPowerCommand.h"

#include "core/host/HostTexts.h"
#include "core/ssh/PowerShell.h"
#include "core/ssh/SshEndpointOperations.h"

#include <optional>

namespace Tollgard::Core::Host {

using Ssh::SshCommandResult;
using Ssh::SshEndpointOperations;

QCoro::Task<QString> RunPowerCommandAsync(Ssh::SshClient& client, QString command, HostPowerAction action,
                                          bool privilegeStatus, Async::CancellationToken token)
{
    std::optional<SshCommandResult> result;
    try {
        result = co_await SshEndpointOperations::ExecuteAsync(client, std::move(command), std::move(token));
    } catch (const Ssh::SshConnectionLostError&) {
        co_return HostTexts::HostGoingDown(action);
    }
    if (!result->ExitStatus) {
        co_return HostTexts::HostGoingDown(action);
    }
    if (*result->ExitStatus == 0) {
        co_return QString::fromUtf8(result->StandardOutput);
    }
    if (privilegeStatus && *result->ExitStatus == PowerNeedsPrivilegeStatus) {
        const QString said = Ssh::PowerShell::ErrorText(result->StandardError);
        const bool restart = action == HostPowerAction::Restart;
        // sudo's own words stand verbatim in the reason.
        UserText reason = said.isEmpty() ? (restart ? UserText::Reason("host.reply.restartNeedsRoot")
                                                    : UserText::Reason("host.reply.shutdownNeedsRoot"))
                                         : (restart ? UserText::Reason("host.reply.restartNeedsRootSaid", {said})
                                                    : UserText::Reason("host.reply.shutdownNeedsRootSaid", {said}));
        throw Ssh::SshError(FailureKind::HostError, HostTexts::PowerNeedsPrivilege(action, said), std::move(reason));
    }
    throw SshEndpointOperations::CommandFailure(*result);
}

Ssh::SshEndpointOperations::Work<QString> PowerWork(QString command, HostPowerAction action, bool privilegeStatus)
{
    return [command = std::move(command), action, privilegeStatus](Ssh::SshClient& client,
                                                                   Async::CancellationToken token) {
        return RunPowerCommandAsync(client, command, action, privilegeStatus, std::move(token));
    };
}

} // namespace Tollgard::Core::Host
