#include "core/hyperv/HyperVSshService.h"

#include "core/hyperv/HyperVDemoData.h"
#include "core/hyperv/HyperVOutputParser.h"
#include "core/ssh/PowerShell.h"

namespace Tollgard::Core::HyperV {

using Ssh::SshClient;
using Ssh::SshEndpointOperations;

namespace {

using Vms = QList<HyperV::HyperVVmSummary>;

} // namespace

HyperVSshService::HyperVSshService(Ssh::ISshConnector& connector) : Ssh::SshServiceBase(connector) {}

QString HyperVSshService::ListCommand()
{
    // Always an array (also of one or no machine), so that an empty host
    // prints [] and only a failed script prints no JSON. Hyper-V shows an
    // account without the right to manage it no machines rather than an
    // error: an empty list from such an account fails with what it lacks.
    static const QString command = Ssh::WindowsListingCommand(
        QStringLiteral(
            "$v=@(Get-VM|%{[pscustomobject]@{"
            "Id=[string]$_.Id;Name=[string]$_.Name;State=[string]$_.State;"
            "CpuUsagePercent=[double]$_.CPUUsage;MemoryAssignedBytes=[int64]$_.MemoryAssigned;"
            "UptimeSeconds=[int64][math]::Floor($_.Uptime.TotalSeconds)}});"
            "if(!$v){$p=[Security.Principal.WindowsPrincipal][Security.Principal.WindowsIdentity]::GetCurrent();"
            "if(!$p.IsInRole([Security.Principal.WindowsBuiltInRole]::Administrator) -and "
            "!$p.IsInRole([Security.Principal.SecurityIdentifier]'S-1-5-32-578')){throw ") +
        Ssh::PowerShell::QuoteLiteral(MissingRightMessage()) +
        QStringLiteral("}};W (ConvertTo-Json -InputObject $v -Compress)"));
    return command;
}

QCoro::Task<Monitoring::EndpointPollResult<Vms>> HyperVSshService::GetVmsAsync(Endpoints::EndpointConfig endpoint,
                                                                               Async::CancellationToken token)
{
    return WindowsListingAsync<HyperV::HyperVOutputParser>(std::move(endpoint), ListCommand(), HyperVDemoData::Vms,
                                                           std::move(token));
}

QString HyperVSshService::MissingRightMessage()
{
    return QStringLiteral("This account may not manage Hyper-V: it must be an administrator of the host or a member "
                          "of \"Hyper-V Administrators\".");
}

QString HyperVSshService::HardResetNotice()
{
    return QStringLiteral("The guest did not accept an orderly restart, so the virtual machine was reset, "
                          "as by its reset button.");
}

QCoro::Task<Monitoring::EndpointPollResult<QString>> HyperVSshService::PerformVmActionAsync(
    Endpoints::EndpointConfig endpoint, QUuid vmId, HyperV::HyperVVmAction action, Async::CancellationToken token)
{
    if (endpoint.IsDemo) {
        co_return Monitoring::DemoAnswer(std::move(endpoint), QString());
    }
    QString command = HyperV::HyperVCommands::ActionCommand(vmId, action);
    auto result = co_await RunActionRequiringSuccessAsync(std::move(endpoint), std::move(command), std::move(token));
    if (action == HyperV::HyperVVmAction::Reboot && result.State == Monitoring::ConnectivityState::Reachable &&
        result.Data.trimmed() == QLatin1String(HyperV::HyperVCommands::ResetMarker)) {
        result.Data = HardResetNotice();
    }
    co_return result;
}

} // namespace Tollgard::Core::HyperV
