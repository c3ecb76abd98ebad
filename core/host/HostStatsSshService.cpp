#include "core/host/HostStatsSshService.h"

#include "core/host/HostDemoData.h"
#include "core/host/HostPowerCommand.h"
#include "core/host/LinuxStatsScript.h"

namespace Tollgard::Core::Host {

using Endpoints::EndpointConfig;
using Ssh::SshClient;
using Ssh::SshEndpointOperations;
namespace DemoData = HostDemoData;

QString HostStatsSshService::PowerCommand(HostPowerAction action)
{
    // Root reboots directly; any other account through sudo without a
    // password prompt (there is nobody to answer one). When that cannot be
    // done the command says so by its exit status, with sudo's own reason
    // (or that there is no sudo) on standard error.
    const QString verb = action == HostPowerAction::Restart ? QStringLiteral("reboot") : QStringLiteral("poweroff");
    return QStringLiteral("sh -c 'PATH=$PATH:/usr/sbin:/sbin; if [ \"$(id -u)\" -eq 0 ]; then %1; "
                          "elif command -v sudo >/dev/null 2>&1; then sudo -n %1 || exit %2; "
                          "else echo \"sudo: not found\" >&2; exit %2; fi'")
        .arg(verb)
        .arg(PowerNeedsPrivilegeStatus);
}

PollTask<HostSystemStats> HostStatsSshService::GetStatsAsync(EndpointConfig endpoint, Async::CancellationToken token)
{
    if (endpoint.IsDemo) {
        return Ready(Monitoring::DemoAnswer(endpoint, DemoData::LinuxHostStats(), DemoLatency));
    }
    SshEndpointOperations::Work<HostSystemStats> work = [](SshClient& client,
                                                           Async::CancellationToken t) -> QCoro::Task<HostSystemStats> {
        const QString output =
            co_await SshEndpointOperations::RunCommandAsync(client, LinuxStatsScript::Command(), std::move(t));
        co_return LinuxStatsScript::Read(output);
    };
    return RunAsync<HostSystemStats>(std::move(endpoint), std::move(work), std::move(token));
}

PollTask<QString> HostStatsSshService::PerformHostActionAsync(EndpointConfig endpoint, HostPowerAction action,
                                                              Async::CancellationToken token)
{
    if (endpoint.IsDemo) {
        return Ready(Monitoring::DemoAnswer(endpoint, QString()));
    }
    return RunActionAsync<QString>(std::move(endpoint), PowerWork(PowerCommand(action), action, true),
                                   std::move(token));
}

} // namespace Tollgard::Core::Host
