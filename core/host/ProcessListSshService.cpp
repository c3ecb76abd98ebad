#include "core/host/ProcessListSshService.h"

#include "core/host/HostDemoData.h"
#include "core/host/HostTexts.h"
#include "core/host/WindowsHostStats.h"
#include "core/ssh/PowerShell.h"

namespace Tollgard::Core::Host {

using Endpoints::EndpointConfig;
using Monitoring::EndpointPollResult;
using Ssh::SshClient;
using Ssh::SshEndpointOperations;
namespace DemoData = HostDemoData;
namespace PS = Ssh::PowerShell;

namespace {

// kill -9 -1 would signal every process of the account, and Windows has no
// process to end at 0 or below: such an id never leaves the machine.
std::optional<EndpointPollResult<QString>> RefuseBadPid(const EndpointConfig& endpoint, std::int32_t pid)
{
    if (pid > 0) {
        return std::nullopt;
    }
    return EndpointPollResult<QString>::Failed(
        endpoint, Monitoring::ConnectivityState::Unreachable, QDateTime::currentDateTimeUtc(),
        HostTexts::NotAProcessId(pid));
}

} // namespace

PollTask<QList<ProcessInfo>> ProcessSshServiceBase::ListProcesses(EndpointConfig endpoint, QList<ProcessInfo> (*demo)(),
                                                           QString command,
                                                           QList<ProcessInfo> (*parse)(const QString&),
                                                           Async::CancellationToken token)
{
    if (endpoint.IsDemo) {
        return Ready(Monitoring::DemoAnswer(endpoint, demo()));
    }
    SshEndpointOperations::Work<QList<ProcessInfo>> work =
        [command, parse](SshClient& client, Async::CancellationToken t) -> QCoro::Task<QList<ProcessInfo>> {
        const QString output = co_await SshEndpointOperations::RunCommandAsync(client, command, std::move(t));
        co_return parse(output);
    };
    return RunAsync<QList<ProcessInfo>>(std::move(endpoint), std::move(work), std::move(token));
}

PollTask<QString> ProcessSshServiceBase::KillProcess(EndpointConfig endpoint, std::int32_t pid,
                                              QString (*killCommand)(std::int32_t), Async::CancellationToken token)
{
    if (endpoint.IsDemo) {
        return Ready(Monitoring::DemoAnswer(endpoint, QString()));
    }
    if (auto refused = RefuseBadPid(endpoint, pid)) {
        return Ready(std::move(*refused));
    }
    return RunRequiringSuccessAsync(std::move(endpoint), killCommand(pid), std::move(token));
}

QString ProcessListSshService::ProcessListCommand()
{
    // Headerless columns (pid= and so on), busiest first.
    return QStringLiteral("ps -eo pid=,pcpu=,rss=,user:32=,cmd= --sort=-pcpu|head -") + QString::number(MaxProcessCount);
}

QString ProcessListSshService::KillCommand(std::int32_t pid)
{
    return QStringLiteral("kill -9 ") + QString::number(pid);
}

PollTask<QList<ProcessInfo>> ProcessListSshService::GetProcessesAsync(EndpointConfig endpoint,
                                                                     Async::CancellationToken token)
{
    return ListProcesses(std::move(endpoint), &DemoData::LinuxProcesses, ProcessListCommand(),
                         [](const QString& output) { return ProcessListParser::Parse(output); },
                         std::move(token));
}

PollTask<QString> ProcessListSshService::KillProcessAsync(EndpointConfig endpoint, std::int32_t pid,
                                                          Async::CancellationToken token)
{
    return KillProcess(std::move(endpoint), pid, &KillCommand, std::move(token));
}

const QString& WindowsProcessListSshService::ProcessListScript()
{
    // Processor share from two readings of each process's processor time,
    // spread over all logical processors as Task Manager shows it.
    static const QString script = PS::EncodedCommand(PS::Utf8Script(
        QStringLiteral("$n=[Environment]::ProcessorCount;$a=@{};"
                       "Get-Process|?{$_.Id}|%{$a[$_.Id]=$_.TotalProcessorTime.TotalMilliseconds};"
                       "$w=[Diagnostics.Stopwatch]::StartNew();Start-Sleep -Milliseconds 1000;"
                       "$e=$w.Elapsed.TotalMilliseconds;"
                       "$r=Get-Process|?{$_.Id}|%{$c=0;if($a.ContainsKey($_.Id)){"
                       "$c=100*($_.TotalProcessorTime.TotalMilliseconds-$a[$_.Id])/$e/$n};"
                       "[pscustomobject]@{ProcessId=$_.Id;Name=$_.ProcessName;CpuPercent=[math]::Round($c,1);"
                       "WorkingSetBytes=[int64]$_.WorkingSet64}}|sort CpuPercent,WorkingSetBytes -Descending|"
                       "select -First ")
        + QString::number(MaxProcessCount) + QStringLiteral(";W (ConvertTo-Json -Compress @($r))")));
    return script;
}

QString WindowsProcessListSshService::KillCommand(std::int32_t pid)
{
    // A plain command: the id is a number we write, nothing from outside.
    return QStringLiteral("taskkill /F /PID ") + QString::number(pid);
}

PollTask<QList<ProcessInfo>> WindowsProcessListSshService::GetProcessesAsync(EndpointConfig endpoint,
                                                                            Async::CancellationToken token)
{
    return ListProcesses(std::move(endpoint), &DemoData::WindowsProcesses, ProcessListScript(),
                         [](const QString& output) { return WindowsProcessListParser::Parse(output); },
                         std::move(token));
}

PollTask<QString> WindowsProcessListSshService::KillProcessAsync(EndpointConfig endpoint, std::int32_t pid,
                                                                 Async::CancellationToken token)
{
    return KillProcess(std::move(endpoint), pid, &KillCommand, std::move(token));
}

} // namespace Tollgard::Core::Host
