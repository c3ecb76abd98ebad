#include "core/host/LinuxStatsScript.h"

#include "core/common/Errors.h"
#include "core/common/InvariantNumbers.h"
#include "core/host/HostStatsParser.h"
#include "core/host/HostTexts.h"
#include "core/ssh/PosixShell.h"

#include <QStringList>

namespace Tollgard::Core::Host::LinuxStatsScript {

namespace {

constexpr qsizetype SectionCount = 12;

// The CPU lines are filtered out of /proc/stat and the model
// out of /proc/cpuinfo, which are large on many-core hosts.
QStringList SubCommands()
{
    const QString cpu = QStringLiteral("grep ^cpu /proc/stat");
    const QString net = QStringLiteral("cat /proc/net/dev");
    const QString disk = QStringLiteral("cat /proc/diskstats");
    return {
        QStringLiteral("nproc 2>/dev/null || grep -c ^processor /proc/cpuinfo"),
        QStringLiteral("cat /proc/uptime"),
        QStringLiteral("cat /proc/meminfo"),
        // GNU df prints size and used space in bytes directly; elsewhere the
        // POSIX form in KiB is scaled by the shell.
        QStringLiteral("df -B1 --output=size,used / 2>/dev/null || { set -- $(df -Pk / | tail -n 1); "
                       "echo size used; echo $(($2*1024)) $(($3*1024)); }"),
        // Kernels without a model name line (ARM, MIPS) name the processor,
        // board or chip on other lines.
        QStringLiteral(
            "grep -m 1 \"^model name\" /proc/cpuinfo || grep -E \"^(cpu model|Model|Hardware)\" /proc/cpuinfo"),
        cpu,
        net,
        disk,
        QStringLiteral("sleep %1; ").arg(SampleInterval.count()) + cpu,
        net,
        disk,
        QStringLiteral("cat /proc/loadavg"),
    };
}

} // namespace

const QString& StatsScript()
{
    static const QString script = SubCommands().join(QStringLiteral("; echo ") + SectionMarker + QStringLiteral("; "));
    return script;
}

const QString& Command()
{
    static const QString command = StatsScript();
    return command;
}

HostSystemStats Read(QStringView output)
{
    using namespace HostStatsParser;
    using InvariantNumbers::WrapMul;
    using InvariantNumbers::WrapSub;

    const QList<QStringView> s = output.split(QString(SectionMarker));
    if (s.size() != SectionCount) {
        throw InvalidOperationError(FailureKind::ProtocolError, HostTexts::WrongSectionCount(s.size()),
                                    UserText::Reason("host.reply.wrongSectionCount", {QString::number(s.size())}));
    }
    const MemoryInfo memory = ParseMemory(s[2]);
    const auto [diskTotal, diskUsed] = ParseDiskUsage(s[3]);
    const auto [load1, load5, load15] = ParseLoadAverage(s[11]);
    const CpuStatSample cpu1 = ParseCpuStat(s[5]);
    const CpuStatSample cpu2 = ParseCpuStat(s[8]);
    const QList<CpuStatSample> cores1 = ParsePerCoreCpuStats(s[5]);
    const QList<CpuStatSample> cores2 = ParsePerCoreCpuStats(s[8]);
    const auto [rx1, tx1] = ParseNetDev(s[6]);
    const auto [rx2, tx2] = ParseNetDev(s[9]);
    const DiskStatsSample disk1 = ParseDiskStats(s[7]);
    const DiskStatsSample disk2 = ParseDiskStats(s[10]);

    const auto rate = [](std::int64_t delta) { return ComputeRatePerSecond(delta, SampleInterval); };
    const CpuBreakdownPercent breakdown = ComputeCpuBreakdownPercent(cpu1, cpu2);

    HostSystemStats stats;
    stats.CpuCoreCount = ParseCpuCoreCount(s[0]);
    stats.CpuUsagePercent = ComputeCpuUsagePercent(cpu1, cpu2);
    stats.CpuModelName = ParseCpuModelName(s[4]);
    stats.PerCoreCpuUsagePercent = ComputePerCoreCpuUsagePercent(cores1, cores2);
    stats.CpuUserPercent = breakdown.User;
    stats.CpuSystemPercent = breakdown.System;
    stats.CpuNicePercent = breakdown.Nice;
    stats.CpuIoWaitPercent = breakdown.IoWait;
    stats.CpuStealPercent = breakdown.Steal;
    stats.LoadAverage1Min = load1;
    stats.LoadAverage5Min = load5;
    stats.LoadAverage15Min = load15;
    stats.MemoryTotalBytes = memory.TotalBytes;
    stats.MemoryUsedBytes = memory.UsedBytes;
    stats.MemoryCachedBytes = memory.CachedBytes;
    stats.MemoryFreeBytes = memory.FreeBytes;
    stats.SwapTotalBytes = memory.SwapTotalBytes;
    stats.SwapUsedBytes = memory.SwapUsedBytes;
    stats.DiskTotalBytes = diskTotal;
    stats.DiskUsedBytes = diskUsed;
    stats.Uptime = ParseUptime(s[1]);
    stats.NetworkReceiveBytesPerSecond = rate(WrapSub(rx2, rx1));
    stats.NetworkSendBytesPerSecond = rate(WrapSub(tx2, tx1));
    stats.NetworkTotalReceivedBytes = rx2;
    stats.NetworkTotalSentBytes = tx2;
    stats.DiskReadBytesPerSecond = rate(WrapMul(WrapSub(disk2.ReadSectors, disk1.ReadSectors), 512));
    stats.DiskWriteBytesPerSecond = rate(WrapMul(WrapSub(disk2.WriteSectors, disk1.WriteSectors), 512));
    stats.DiskReadIops = rate(WrapSub(disk2.ReadsCompleted, disk1.ReadsCompleted));
    stats.DiskWriteIops = rate(WrapSub(disk2.WritesCompleted, disk1.WritesCompleted));
    stats.DiskReadLatencyMs = ComputeAverageLatencyMs(WrapSub(disk2.ReadTimeMs, disk1.ReadTimeMs),
                                                      WrapSub(disk2.ReadsCompleted, disk1.ReadsCompleted));
    stats.DiskWriteLatencyMs = ComputeAverageLatencyMs(WrapSub(disk2.WriteTimeMs, disk1.WriteTimeMs),
                                                       WrapSub(disk2.WritesCompleted, disk1.WritesCompleted));
    stats.DiskTotalReadBytes = WrapMul(disk2.ReadSectors, 512);
    stats.DiskTotalWriteBytes = WrapMul(disk2.WriteSectors, 512);
    return stats;
}

} // namespace Tollgard::Core::Host::LinuxStatsScript
