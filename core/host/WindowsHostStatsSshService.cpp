#include "core/host/WindowsHostStatsSshService.h"

#include "core/async/Delay.h"
#include "core/host/HostDemoData.h"
#include "core/hyperv/HyperVCommands.h"
#include "core/ssh/PowerShell.h"

namespace Tollgard::Core::Host {

using Endpoints::EndpointConfig;
using Ssh::SshClient;
using Ssh::SshEndpointOperations;
namespace DemoData = HostDemoData;
namespace PS = Ssh::PowerShell;

namespace {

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

WindowsHostStatsSshService::WindowsHostStatsSshService(Ssh::ISshConnector& connector)
    : WindowsHostStatsSshService(connector, Clock{})
{
}

WindowsHostStatsSshService::WindowsHostStatsSshService(Ssh::ISshConnector& connector, Clock clock)
    : Ssh::SshServiceBase(connector), m_clock(std::move(clock))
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

QString WindowsHostStatsSshService::PowerCommand(HostPowerAction action)
{
    // Plain commands that cmd.exe and PowerShell both run as they stand.
    return action == HostPowerAction::Restart ? QStringLiteral("shutdown /r /t 0") : QStringLiteral("shutdown /s /t 0");
}

const QString& WindowsHostStatsSshService::StatsCommand()
{
    static const QString command = PS::EncodedCommand(PS::Utf8Script(WindowsStatsBody));
    return command;
}

PollTask<HostSystemStats> WindowsHostStatsSshService::GetStatsAsync(EndpointConfig endpoint,
                                                                    Async::CancellationToken token)
{
    if (endpoint.IsDemo) {
        return Ready(Monitoring::DemoAnswer(endpoint, DemoData::WindowsHostStats(), DemoLatency));
    }
    const QUuid id = endpoint.Id;
    SshEndpointOperations::Work<HostSystemStats> work = [this, id](SshClient& client, Async::CancellationToken t) {
        return CollectAsync(client, id, std::move(t));
    };
    return RunAsync<HostSystemStats>(std::move(endpoint), std::move(work), std::move(token));
}

QCoro::Task<HostSystemStats> WindowsHostStatsSshService::CollectAsync(SshClient& client, QUuid endpointId,
                                                                     Async::CancellationToken token)
{
    const QString output = co_await SshEndpointOperations::RunCommandAsync(client, StatsCommand(), std::move(token));
    const WindowsHostStatsRaw raw = WindowsHostStatsParser::Parse(output);
    HostSystemStats stats = WindowsHostStatsParser::ToStats(raw);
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
        return Ready(Monitoring::DemoAnswer(endpoint, QString()));
    }
    const QString command = PowerCommand(action);
    SshEndpointOperations::Work<QString> work = [this, command](SshClient& client,
                                                                Async::CancellationToken t) -> QCoro::Task<QString> {
        co_await ShutdownRunningVmsAsync(client, t);
        co_return co_await SshEndpointOperations::RunCommandRequireSuccessAsync(client, command, t);
    };
    return RunAsync<QString>(std::move(endpoint), std::move(work), std::move(token));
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

} // namespace Tollgard::Core::Host
