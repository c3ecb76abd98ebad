#include "core/host/WindowsHostStatsSshService.h"

#include "core/host/HostDemoData.h"
#include "core/host/HostPowerCommand.h"
#include "core/hyperv/HyperVCommands.h"
#include "core/hyperv/HyperVOutputParser.h"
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
// G reads one class; a class that fails (or has no instance where one is
// needed) is named in Unavailable, so its zeros are not taken for readings.
// Whatever else fails stops the script with the reason on standard error.
const QString WindowsStatsBody = QStringLiteral(
    "$u=@();function G($c,$f,[switch]$o){$r=@();try{$r=@(Get-CimInstance -Query \"SELECT * FROM $c $f\")}"
    "catch{$script:u+=$c;return};if(!$r.Count -and !$o){$script:u+=$c};$r}\n"
    "function S{@{p=@(G Win32_PerfRawData_PerfOS_Processor);"
    "d=@(G Win32_PerfRawData_PerfDisk_PhysicalDisk \"WHERE Name='_Total'\")[0];"
    "n=@(G Win32_PerfRawData_Tcpip_NetworkInterface)}}\n"
    "function C($x,$y){$t=$y.Timestamp_Sys100NS-$x.Timestamp_Sys100NS;if(!$x -or $t -le 0){return 0,0,0}\n"
    "(100-100*($y.PercentProcessorTime-$x.PercentProcessorTime)/$t),"
    "(100*($y.PercentUserTime-$x.PercentUserTime)/$t),(100*($y.PercentPrivilegedTime-$x.PercentPrivilegedTime)/$t)}\n"
    "function N($s,$k){[double](($s.n|measure $k -Sum).Sum)}\n"
    "$a=S;Start-Sleep 1;$b=S\n"
    "$c=C ($a.p|?{$_.Name -eq '_Total'}) ($b.p|?{$_.Name -eq '_Total'})\n"
    "$pc=@($b.p|?{$_.Name -ne '_Total'}|sort {$_.Name -as [int]}|%{$i=$_.Name;(C ($a.p|?{$_.Name -eq $i}) $_)[0]})\n"
    "$x=$a.d;$y=$b.d;$f=[double]$y.Frequency_PerfTime;$dt=1;if($f -gt 0){$dt=($y.Timestamp_PerfTime-$x.Timestamp_PerfTime)/$f}"
    ";if($dt -le 0){$dt=1}\n"
    "function D($k){[double]($y.$k-$x.$k)/$dt}\n"
    "function L($k){$o=[double]($y.\"${k}_Base\"-$x.\"${k}_Base\");if($o -le 0 -or $f -le 0){0}else{($y.$k-$x.$k)/$f/$o}}\n"
    "$os=@(G Win32_OperatingSystem)[0]\n"
    "$ld=@(G Win32_LogicalDisk \"WHERE DeviceID='$env:SystemDrive'\")[0]\n"
    "$pf=@(G Win32_PageFileUsage -o);$al=[double]($pf|measure AllocatedBaseSize -Sum).Sum;"
    "$cu=[double]($pf|measure CurrentUsage -Sum).Sum\n"
    "$m=\"$((@(G Win32_Processor)[0]).Name)\".Trim()\n"
    "$q=[double](@(G Win32_PerfRawData_PerfOS_System)[0]).ProcessorQueueLength\n"
    "$up=0;if($os){$up=((Get-Date)-$os.LastBootUpTime).TotalSeconds}\n"
    "$r=@{CoreCount=[Environment]::ProcessorCount;CpuModel=$m;"
    "UptimeSeconds=$up;MemTotalKb=[int64]$os.TotalVisibleMemorySize;"
    "MemFreeKb=[int64]$os.FreePhysicalMemory;PageFileTotalMb=[int64]$al;DiskTotalBytes=[int64]$ld.Size;"
    "DiskFreeBytes=[int64]$ld.FreeSpace;CpuTotalPercent=[double]$c[0];PerCorePercent=$pc;"
    "CpuUserPercent=[double]$c[1];CpuSystemPercent=[double]$c[2];PageFileUsagePercent=$(if($al){100*$cu/$al}else{0});"
    "DiskReadBytesPerSec=(D DiskReadBytesPersec);DiskWriteBytesPerSec=(D DiskWriteBytesPersec);"
    "DiskReadsPerSec=(D DiskReadsPersec);DiskWritesPerSec=(D DiskWritesPersec);"
    "DiskReadSecPerOp=(L AvgDisksecPerRead);DiskWriteSecPerOp=(L AvgDisksecPerWrite);ProcessorQueueLength=$q;"
    "NetBytesReceivedPerSec=((N $b BytesReceivedPersec)-(N $a BytesReceivedPersec))/$dt;"
    "NetBytesSentPerSec=((N $b BytesSentPersec)-(N $a BytesSentPersec))/$dt;"
    "NetTotalReceivedBytes=[int64](N $b BytesReceivedPersec);NetTotalSentBytes=[int64](N $b BytesSentPersec);"
    "DiskTotalReadBytes=[int64]$y.DiskReadBytesPersec;DiskTotalWriteBytes=[int64]$y.DiskWriteBytesPersec;"
    "Unavailable=@($u|select -Unique)}\n"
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
}

QString WindowsHostStatsSshService::PowerCommand(HostPowerAction action)
{
    // /f: with no time given, an application with unsaved work would
    // otherwise hold the restart up. Through PowerShell, so that what
    // shutdown.exe says in the console's code page arrives as UTF-8.
    const QString tool = action == HostPowerAction::Restart ? QStringLiteral("shutdown.exe /r /t 0 /f")
                                                            : QStringLiteral("shutdown.exe /s /t 0 /f");
    return PS::EncodedCommand(PS::NativeToolsScript({tool}));
}

const QString& WindowsHostStatsSshService::StatsCommand()
{
    static const QString command = Ssh::WindowsListingCommand(WindowsStatsBody);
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
    const QString output = co_await Ssh::RunWindowsScriptAsync(client, StatsCommand(), std::move(token));
    const WindowsHostStatsRaw raw = WindowsHostStatsParser::Parse(output);
    HostSystemStats stats = WindowsHostStatsParser::ToStats(raw);
    // A queue length that could not be read must not pull the averages to 0.
    if (WindowsHostStatsParser::HasProcessorQueue(raw)) {
        const std::lock_guard lock(m_loadMutex);
        const auto [one, five, fifteen] =
            m_loadAccumulators[endpointId].Update(raw.ProcessorQueueLength, m_clock.Now());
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
    SshEndpointOperations::Work<QString> work = [command, action](SshClient& client,
                                                                  Async::CancellationToken t) -> QCoro::Task<QString> {
        co_await ShutdownRunningVmsAsync(client, t);
        co_return co_await RunPowerCommandAsync(client, command, action, false, t);
    };
    // Machines shut down and then the host not restarted would be the worst
    // of both: once sent, the whole flow runs.
    return RunActionAsync<QString>(std::move(endpoint), std::move(work), std::move(token));
}

QCoro::Task<> WindowsHostStatsSshService::ShutdownRunningVmsAsync(SshClient& client, Async::CancellationToken token)
{
    using namespace HyperV;
    // Exit statuses are not looked at: a host without Hyper-V, or an account
    // that may not see its machines, goes straight on to the power command.
    const QString listing =
        co_await SshEndpointOperations::RunCommandAsync(client, HyperVCommands::RunningVmListCommand(), token);
    const QStringList running = HyperVOutputParser::ParseNames(listing);
    if (running.isEmpty()) {
        co_return;
    }
    // All of them at once, waited for on the host within the one bound.
    co_await SshEndpointOperations::RunCommandAsync(
        client, HyperVCommands::ShutdownRunningVmsCommand(GuestShutdownTimeout), token);
}

} // namespace Tollgard::Core::Host
