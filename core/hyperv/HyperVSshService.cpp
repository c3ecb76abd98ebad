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
        Ssh::PowerShell::QuoteLiteral(QString::fromLatin1(MissingRightMarker)) +
        QStringLiteral("}};W (ConvertTo-Json -InputObject $v -Compress)"));
    return command;
}

QCoro::Task<Monitoring::EndpointPollResult<Vms>> HyperVSshService::GetVmsAsync(Endpoints::EndpointConfig endpoint,
                                                                               Async::CancellationToken token)
{
    auto result = co_await WindowsListingAsync<HyperV::HyperVOutputParser>(std::move(endpoint), ListCommand(),
                                                                           HyperVDemoData::Vms, std::move(token));
    // The script's own marker, not the host's words: what the account lacks
    // is a sentence of the application's, in the user's language.
    if (!result.Outcome && result.Outcome.error().Kind == FailureKind::HostError &&
        result.Outcome.error().Message.trimmed() == QLatin1String(MissingRightMarker)) {
        result = Monitoring::EndpointPollResult<Vms>::Failed(
            result.Endpoint, result.PolledAt,
            Failure(FailureKind::AccessDenied, UserText::Of("hyperv.missingRight"), result.Outcome.error().Stage));
    }
    co_return result;
}

QCoro::Task<Monitoring::EndpointPollResult<HyperV::HyperVActionOutcome>> HyperVSshService::PerformVmActionAsync(
    Endpoints::EndpointConfig endpoint, QUuid vmId, HyperV::HyperVVmAction action, Async::CancellationToken token)
{
    using Result = Monitoring::EndpointPollResult<HyperV::HyperVActionOutcome>;
    if (endpoint.IsDemo) {
        co_return Monitoring::DemoAnswer(std::move(endpoint), HyperV::HyperVActionOutcome::Done);
    }
    QString command = HyperV::HyperVCommands::ActionCommand(vmId, action);
    const auto result =
        co_await RunActionRequiringSuccessAsync(std::move(endpoint), std::move(command), std::move(token));
    if (!result.Outcome && result.Outcome.error().Kind == FailureKind::HostError &&
        result.Outcome.error().Message.trimmed() == QLatin1String(HyperV::HyperVCommands::NoSuchVmMarker)) {
        co_return Result::Failed(
            result.Endpoint, result.PolledAt,
            Failure(FailureKind::NotFound,
                    QStringLiteral("No virtual machine has the id %1.").arg(vmId.toString(QUuid::WithoutBraces)),
                    UserText::Of("hyperv.notListed"), result.Outcome.error().Stage));
    }
    if (result.State != Monitoring::ConnectivityState::Reachable) {
        co_return Result::CarryFailure(result);
    }
    // The script's own marker, not a sentence: a reboot it had to turn into a reset.
    const bool reset = action == HyperV::HyperVVmAction::Reboot &&
                       result.Data.trimmed() == QLatin1String(HyperV::HyperVCommands::ResetMarker);
    co_return Result::Success(result.Endpoint,
                              reset ? HyperV::HyperVActionOutcome::HardReset : HyperV::HyperVActionOutcome::Done,
                              result.PolledAt, result.Latency);
}

} // namespace Tollgard::Core::HyperV
