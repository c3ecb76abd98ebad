#include "core/ssh/HostStatsSshService.h"

#include "core/async/Delay.h"
#include "core/demo/DemoDataProvider.h"
#include "core/host/LinuxStatsScript.h"
#include "core/hyperv/HyperVCommands.h"
#include "core/ssh/PowerShell.h"

namespace Tollgard::Core::Ssh {

namespace {

using Endpoints::EndpointConfig;
using Host::HostPowerAction;
using Host::HostSystemStats;
using Host::ProcessInfo;
using Monitoring::EndpointPollResult;
namespace DemoData = Demo::DemoDataProvider;
namespace PS = PowerShell;

template<typename T>
EndpointPollResult<T> DemoSuccess(const EndpointConfig& endpoint, T data,
                                  std::optional<std::chrono::milliseconds> latency = std::nullopt)
{
    return EndpointPollResult<T>::Success(endpoint, std::move(data), QDateTime::currentDateTimeUtc(), latency);
}

template<typename T>
QCoro::Task<EndpointPollResult<T>> Ready(EndpointPollResult<T> result)
{
    co_return result;
}

// kill -9 -1 would signal every process of the account, and Windows has no
// process to end at 0 or below: such an id never leaves the machine.
std::optional<EndpointPollResult<QString>> RefuseBadPid(const EndpointConfig& endpoint, std::int32_t pid)
{
    if (pid > 0) {
        return std::nullopt;
    }
    return EndpointPollResult<QString>::Failed(
        endpoint, Monitoring::ConnectivityState::Unreachable, QDateTime::currentDateTimeUtc(),
        QStringLiteral("%1 is not a process id; nothing was sent to the host.").arg(pid));
}

QString PowerShellScript(const QString& body)
{
    return QString::fromLatin1(PS::QuietPreamble) + QString::fromLatin1(PS::Utf8WriterFunction) + body;
}

// The figures come from raw performance counters sampled twice a second
// apart (the formatted classes report zeros on their first read, and counter
// paths are translated on non-English systems, so Get-Counter cannot be used).
const QString WindowsStatsBody = QStringLiteral(
    "function S{@{p=@(Get-CimInstance Win32_PerfRawData_PerfOS_Processor);"
    "d=Get-CimInstance Win32_PerfRawData_PerfDisk_PhysicalDisk -Filter \"Name='_Total'\";"
    "n=@(Get-CimInstance Win32_PerfRawData_Tcpip_NetworkInterface)}}\n"
    "function C($x,$y){$t=$y.Timestamp_Sys100NS-$x.Timestamp_Sys100NS;if(!$x -or $t -le 0){return 0,0,0}\n"
    "(100-100*($y.PercentProcessorTime-$x.PercentProcessorTime)/$t),"
    "(100*($y.PercentUserTime-$x.PercentUserTime)/$t),(100*($y.PercentPrivilegedTime-$x.PercentPrivilegedTime)/$t)}\n"
    "function N($s,$k){[double](($s.n|measure $k -Sum).Sum)}\n"
    "$a=S;Start-Sleep -Milliseconds 1000;$b=S\n"
    "$c=C ($a.p|?{$_.Name -eq '_Total'}) ($b.p|?{$_.Name -eq '_Total'})\n"
    "$pc=@($b.p|?{$_.Name -ne '_Total'}|sort {[int]$_.Name}|%{$i=$_.Name;(C ($a.p|?{$_.Name -eq $i}) $_)[0]})\n"
    "$x=$a.d;$y=$b.d;$f=[double]$y.Frequency_PerfTime;$dt=1;if($f -gt 0){$dt=($y.Timestamp_PerfTime-$x.Timestamp_PerfTime)/$f}"
    ";if($dt -le 0){$dt=1}\n"
    "function D($k){[double]($y.$k-$x.$k)/$dt}\n"
    "function L($k){$o=[double]($y.\"${k}_Base\"-$x.\"${k}_Base\");if($o -le 0 -or $f -le 0){0}else{($y.$k-$x.$k)/$f/$o}}\n"
    "$os=Get-CimInstance Win32_OperatingSystem\n"
    "$ld=Get-CimInstance Win32_LogicalDisk -Filter \"DeviceID='$env:SystemDrive'\"\n"
    "$pf=@(Get-CimInstance Win32_PageFileUsage);$al=[double]($pf|measure AllocatedBaseSize -Sum).Sum;"
    "$cu=[double]($pf|measure CurrentUsage -Sum).Sum\n"
    "$m=\"$(@(Get-CimInstance Win32_Processor)[0].Name)\".Trim()\n"
    "$q=[double](Get-CimInstance Win32_PerfRawData_PerfOS_System).ProcessorQueueLength\n"
    "$r=[ordered]@{CoreCount=[Environment]::ProcessorCount;CpuModel=$m;"
    "UptimeSeconds=((Get-Date)-$os.LastBootUpTime).TotalSeconds;MemTotalKb=[int64]$os.TotalVisibleMemorySize;"
    "MemFreeKb=[int64]$os.FreePhysicalMemory;PageFileTotalMb=[int64]$al;DiskTotalBytes=[int64]$ld.Size;"
    "DiskFreeBytes=[int64]$ld.FreeSpace;CpuTotalPercent=[double]$c[0];PerCorePercent=$pc;"
    "CpuUserPercent=[double]$c[1];CpuSystemPercent=[double]$c[2];PageFileUsagePercent=$(if($al){100*$cu/$al}else{0});"
    "DiskReadBytesPerSec=(D DiskReadBytesPersec);DiskWriteBytesPerSec=(D DiskWriteBytesPersec);"
    "DiskReadsPerSec=(D DiskReadsPersec);DiskWritesPerSec=(D DiskWritesPersec);"
    "DiskReadSecPerOp=(L AvgDisksecPerRead);DiskWriteSecPerOp=(L AvgDisksecPerWrite);ProcessorQueueLength=$q;"
    "NetBytesReceivedPerSec=((N $b BytesReceivedPersec)-(N $a BytesReceivedPersec))/$dt;"
    "NetBytesSentPerSec=((N $b BytesSentPersec)-(N $a BytesSentPersec))/$dt;"
    "NetTotalReceivedBytes=[int64](N $b BytesReceivedPersec);NetTotalSentBytes=[int64](N $b BytesSentPersec);"
    "DiskTotalReadBytes=[int64]$y.DiskReadBytesPersec;DiskTotalWriteBytes=[int64]$y.DiskWriteBytesPersec}\n"
    "W (ConvertTo-Json -Compress $r)");

} // namespace

PollTask<QString> SshServiceBase::RunRequiringSuccess(EndpointConfig endpoint, QString command,
                                                      Async::CancellationToken token)
{
    SshEndpointOperations::Work<QString> work = [command](SshClient& client, Async::CancellationToken t) {
        return SshEndpointOperations::RunCommandRequireSuccessAsync(client, command, std::move(t));
    };
    return Run<QString>(std::move(endpoint), std::move(work), std::move(token));
}

PollTask<QList<ProcessInfo>> SshServiceBase::ListProcesses(EndpointConfig endpoint, QList<ProcessInfo> (*demo)(),
                                                           QString command,
                                                           QList<ProcessInfo> (*parse)(const QString&),
                                                           Async::CancellationToken token)
{
    if (endpoint.IsDemo) {
        return Ready(DemoSuccess(endpoint, demo()));
    }
    SshEndpointOperations::Work<QList<ProcessInfo>> work =
        [command, parse](SshClient& client, Async::CancellationToken t) -> QCoro::Task<QList<ProcessInfo>> {
        const QString output = co_await SshEndpointOperations::RunCommandAsync(client, command, std::move(t));
        co_return parse(output);
    };
    return Run<QList<ProcessInfo>>(std::move(endpoint), std::move(work), std::move(token));
}

PollTask<QString> SshServiceBase::KillProcess(EndpointConfig endpoint, std::int32_t pid,
                                              QString (*killCommand)(std::int32_t), Async::CancellationToken token)
{
    if (endpoint.IsDemo) {
        return Ready(DemoSuccess(endpoint, QString()));
    }
    if (auto refused = RefuseBadPid(endpoint, pid)) {
        return Ready(std::move(*refused));
    }
    return RunRequiringSuccess(std::move(endpoint), killCommand(pid), std::move(token));
}

// ---- Linux ----

QString HostStatsSshService::PowerCommand(HostPowerAction action)
{
    // Root reboots directly; any other account through sudo without a
    // password prompt (there is nobody to answer one).
    const QString verb = action == HostPowerAction::Restart ? QStringLiteral("reboot") : QStringLiteral("poweroff");
    return QStringLiteral("sh -c 'PATH=$PATH:/usr/sbin:/sbin; if [ \"$(id -u)\" -eq 0 ]; then %1; else sudo -n %1; fi'")
        .arg(verb);
}

PollTask<HostSystemStats> HostStatsSshService::GetStatsAsync(EndpointConfig endpoint, Async::CancellationToken token)
{
    if (endpoint.IsDemo) {
        return Ready(DemoSuccess(endpoint, DemoData::LinuxHostStats(), DemoLatency));
    }
    SshEndpointOperations::Work<HostSystemStats> work = [](SshClient& client,
                                                           Async::CancellationToken t) -> QCoro::Task<HostSystemStats> {
        const QString output =
            co_await SshEndpointOperations::RunCommandAsync(client, Host::LinuxStatsScript::Command(), std::move(t));
        co_return Host::LinuxStatsScript::Read(output);
    };
    return Run<HostSystemStats>(std::move(endpoint), std::move(work), std::move(token));
}

PollTask<QString> HostStatsSshService::PerformHostActionAsync(EndpointConfig endpoint, HostPowerAction action,
                                                              Async::CancellationToken token)
{
    if (endpoint.IsDemo) {
        return Ready(DemoSuccess(endpoint, QString()));
    }
    return RunRequiringSuccess(std::move(endpoint), PowerCommand(action), std::move(token));
}

// ---- Backup Server node ----

PollTask<QString> PbsHostControlSshService::PerformHostActionAsync(EndpointConfig pbsEndpoint, HostSshConfig sshConfig,
                                                                   HostPowerAction action,
                                                                   Async::CancellationToken token)
{
    if (pbsEndpoint.IsDemo) {
        return Ready(DemoSuccess(pbsEndpoint, QString()));
    }
    return RunRequiringSuccess(sshConfig.ToEndpointConfig(pbsEndpoint), HostStatsSshService::PowerCommand(action),
                               std::move(token));
}

// ---- Windows ----

WindowsHostStatsSshService::WindowsHostStatsSshService(Credentials::ICredentialStore& credentials,
                                                       IHostKeyStore& hostKeys,
                                                       DynDns::INoIpUpdateCoordinator& dynamicDns)
    : WindowsHostStatsSshService(credentials, hostKeys, dynamicDns, Clock{})
{
}

WindowsHostStatsSshService::WindowsHostStatsSshService(Credentials::ICredentialStore& credentials,
                                                       IHostKeyStore& hostKeys,
                                                       DynDns::INoIpUpdateCoordinator& dynamicDns, Clock clock)
    : SshServiceBase(credentials, hostKeys, dynamicDns), m_clock(std::move(clock))
{
    if (!m_clock.Now) {
        m_clock.Now = [] { return QDateTime::currentDateTimeUtc(); };
    }
    if (!m_clock.Wait) {
        m_clock.Wait = [](std::chrono::milliseconds delay, Async::CancellationToken token) {
            return Async::Delay(delay, std::move(token));
        };
    }
}

QString WindowsHostStatsSshService::Escape(const QString& name)
{
    return HyperV::HyperVCommands::Escape(name);
}

QString WindowsHostStatsSshService::PowerCommand(HostPowerAction action)
{
    // Plain commands that cmd.exe and PowerShell both run as they stand.
    return action == HostPowerAction::Restart ? QStringLiteral("shutdown /r /t 0") : QStringLiteral("shutdown /s /t 0");
}

const QString& WindowsHostStatsSshService::StatsCommand()
{
    static const QString command = PS::EncodedCommand(PowerShellScript(WindowsStatsBody));
    return command;
}

PollTask<HostSystemStats> WindowsHostStatsSshService::GetStatsAsync(EndpointConfig endpoint,
                                                                    Async::CancellationToken token)
{
    if (endpoint.IsDemo) {
        return Ready(DemoSuccess(endpoint, DemoData::WindowsHostStats(), DemoLatency));
    }
    const QUuid id = endpoint.Id;
    SshEndpointOperations::Work<HostSystemStats> work = [this, id](SshClient& client, Async::CancellationToken t) {
        return CollectAsync(client, id, std::move(t));
    };
    return Run<HostSystemStats>(std::move(endpoint), std::move(work), std::move(token));
}

QCoro::Task<HostSystemStats> WindowsHostStatsSshService::CollectAsync(SshClient& client, QUuid endpointId,
                                                                     Async::CancellationToken token)
{
    const QString output = co_await SshEndpointOperations::RunCommandAsync(client, StatsCommand(), std::move(token));
    const Host::WindowsHostStatsRaw raw = Host::WindowsHostStatsParser::Parse(output);
    HostSystemStats stats = Host::WindowsHostStatsParser::ToStats(raw);
    {
        const std::lock_guard lock(m_loadMutex);
        const auto [one, five, fifteen] = m_loadAccumulators[endpointId].Update(raw.ProcessorQueueLength, m_clock.Now());
        stats.LoadAverage1Min = one;
        stats.LoadAverage5Min = five;
        stats.LoadAverage15Min = fifteen;
    }
    co_return stats;
}

PollTask<QString> WindowsHostStatsSshService::PerformHostActionAsync(EndpointConfig endpoint, HostPowerAction action,
                                                                     Async::CancellationToken token)
{
    if (endpoint.IsDemo) {
        return Ready(DemoSuccess(endpoint, QString()));
    }
    const QString command = PowerCommand(action);
    SshEndpointOperations::Work<QString> work = [this, command](SshClient& client,
                                                                Async::CancellationToken t) -> QCoro::Task<QString> {
        co_await ShutdownRunningVmsAsync(client, t);
        co_return co_await SshEndpointOperations::RunCommandRequireSuccessAsync(client, command, t);
    };
    return Run<QString>(std::move(endpoint), std::move(work), std::move(token));
}

QCoro::Task<> WindowsHostStatsSshService::ShutdownRunningVmsAsync(SshClient& client, Async::CancellationToken token)
{
    using namespace HyperV;
    const QString listing =
        co_await SshEndpointOperations::RunCommandAsync(client, HyperVCommands::RunningVmListCommand(), token);
    QStringList running;
    for (const QString& line : listing.split(QLatin1Char('\n'))) {
        const QString name = line.trimmed();
        if (!name.isEmpty()) {
            running.append(name);
        }
    }
    if (running.isEmpty()) {
        co_return;
    }
    for (const QString& name : running) {
        co_await SshEndpointOperations::RunCommandAsync(
            client, HyperVCommands::ActionCommand(name, HyperVVmAction::Shutdown), token);
    }
    // Tested only before each wait: one more pass of state checks may run
    // past the deadline, and the power command follows whatever still runs.
    const QDateTime deadline = m_clock.Now().addMSecs(
        std::chrono::duration_cast<std::chrono::milliseconds>(GuestShutdownTimeout).count());
    while (m_clock.Now() < deadline && !running.isEmpty()) {
        co_await m_clock.Wait(GuestShutdownPollInterval, token);
        QStringList stillRunning;
        for (const QString& name : running) {
            const QString state =
                co_await SshEndpointOperations::RunCommandAsync(client, HyperVCommands::VmStateCommand(name), token);
            if (state.trimmed() == QLatin1String(HyperVRunningState)) {
                stillRunning.append(name);
            }
        }
        running = std::move(stillRunning);
    }
}

// ---- Process lists ----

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
                         [](const QString& output) { return Host::ProcessListParser::Parse(output); },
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
    static const QString script = PS::EncodedCommand(PowerShellScript(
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
                         [](const QString& output) { return Host::WindowsProcessListParser::Parse(output); },
                         std::move(token));
}

PollTask<QString> WindowsProcessListSshService::KillProcessAsync(EndpointConfig endpoint, std::int32_t pid,
                                                                 Async::CancellationToken token)
{
    return KillProcess(std::move(endpoint), pid, &KillCommand, std::move(token));
}

} // namespace Tollgard::Core::Ssh
