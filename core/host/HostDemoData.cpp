#include "core/host/HostDemoData.h"

#include "core/monitoring/DemoAnswer.h"

#include <algorithm>

namespace Tollgard::Core::Host::HostDemoData {

using namespace Monitoring::Demo;

namespace {

using namespace std::chrono;

void FillMemory(HostSystemStats& s, std::int64_t total, std::int64_t usedBase, std::int64_t cachedBase)
{
    s.MemoryTotalBytes = total;
    s.MemoryUsedBytes = JitterBytes(usedBase, 0.15);
    s.MemoryCachedBytes = JitterBytes(cachedBase, 0.10);
    s.MemoryFreeBytes = std::max<std::int64_t>(0, total - s.MemoryUsedBytes - s.MemoryCachedBytes);
}

// 1.6 and 0.8 GiB; 2.8 and 1.2 GiB, cut to whole bytes.
constexpr double GiB = 1073741824.0;
const std::int64_t LinuxUsedBase = static_cast<std::int64_t>(1.6 * GiB);
const std::int64_t LinuxCachedBase = static_cast<std::int64_t>(0.8 * GiB);
const std::int64_t WindowsUsedBase = static_cast<std::int64_t>(2.8 * GiB);
const std::int64_t WindowsCachedBase = static_cast<std::int64_t>(1.2 * GiB);

} // namespace

HostSystemStats LinuxHostStats()
{
    const double c1 = Jitter(14, 12);
    const double c2 = Jitter(11, 12);
    HostSystemStats s;
    s.PerCoreCpuUsagePercent = {c1, c2};
    s.CpuCoreCount = 2;
    s.CpuUsagePercent = (c1 + c2) / 2;
    s.CpuModelName = QStringLiteral("Intel(R) Xeon(R) E-2236 CPU @ 3.40GHz");
    s.CpuUserPercent = Jitter(9, 6);
    s.CpuSystemPercent = Jitter(3, 3);
    s.CpuNicePercent = 0;
    s.CpuIoWaitPercent = Jitter(1, 2);
    s.CpuStealPercent = 0;
    s.LoadAverage1Min = Round(Jitter(15, 10) / 100, 2);
    s.LoadAverage5Min = Round(Jitter(20, 8) / 100, 2);
    s.LoadAverage15Min = Round(Jitter(18, 6) / 100, 2);
    FillMemory(s, 4294967296, LinuxUsedBase, LinuxCachedBase);
    s.SwapTotalBytes = 1073741824;
    s.SwapUsedBytes = JitterBytes(100663296, 0.30);
    s.DiskTotalBytes = 85899345920;
    s.DiskUsedBytes = JitterBytes(38654705664, 0.05);
    s.Uptime = DaysHours(3, 7);
    s.NetworkReceiveBytesPerSecond = Jitter(30, 40) * 1024;
    s.NetworkSendBytesPerSecond = Jitter(18, 24) * 1024;
    s.NetworkTotalReceivedBytes = 12884901888;
    s.NetworkTotalSentBytes = 4294967296;
    s.DiskReadBytesPerSecond = Jitter(5, 10) * 1024;
    s.DiskWriteBytesPerSecond = Jitter(8, 12) * 1024;
    s.DiskReadIops = Jitter(2, 4);
    s.DiskWriteIops = Jitter(3, 5);
    s.DiskReadLatencyMs = Jitter(1, 1.5);
    s.DiskWriteLatencyMs = Jitter(1.5, 2);
    s.DiskTotalReadBytes = 42949672960;
    s.DiskTotalWriteBytes = 16106127360;
    return s;
}

HostSystemStats WindowsHostStats()
{
    const QList<double> cores = {Jitter(9, 10), Jitter(7, 10), Jitter(12, 10), Jitter(6, 10)};
    HostSystemStats s;
    s.PerCoreCpuUsagePercent = cores;
    s.CpuCoreCount = static_cast<std::int32_t>(cores.size());
    double sum = 0;
    for (const double c : cores) {
        sum += c;
    }
    s.CpuUsagePercent = sum / static_cast<double>(cores.size());
    s.CpuModelName = QStringLiteral("AMD Ryzen 7 5800X 8-Core Processor");
    s.CpuUserPercent = Jitter(7, 5);
    s.CpuSystemPercent = Jitter(2, 3);
    s.LoadAverage1Min = Round(Jitter(10, 6) / 100, 2);
    s.LoadAverage5Min = Round(Jitter(12, 5) / 100, 2);
    s.LoadAverage15Min = Round(Jitter(11, 4) / 100, 2);
    FillMemory(s, 8589934592, WindowsUsedBase, WindowsCachedBase);
    s.SwapTotalBytes = 2147483648;
    s.SwapUsedBytes = JitterBytes(157286400, 0.30);
    s.DiskTotalBytes = 128849018880;
    s.DiskUsedBytes = JitterBytes(70866960384, 0.05);
    s.Uptime = DaysHours(1, 4);
    s.NetworkReceiveBytesPerSecond = Jitter(20, 30) * 1024;
    s.NetworkSendBytesPerSecond = Jitter(60, 40) * 1024;
    s.NetworkTotalReceivedBytes = 6442450944;
    s.NetworkTotalSentBytes = 19327352832;
    s.DiskReadBytesPerSecond = Jitter(4, 8) * 1024;
    s.DiskWriteBytesPerSecond = Jitter(20, 20) * 1024;
    s.DiskReadIops = Jitter(3, 4);
    s.DiskWriteIops = Jitter(6, 6);
    s.DiskReadLatencyMs = Jitter(1, 1);
    s.DiskWriteLatencyMs = Jitter(2, 2);
    s.DiskTotalReadBytes = 23622320128;
    s.DiskTotalWriteBytes = 64424509440;
    return s;
}

QList<ProcessInfo> LinuxProcesses()
{
    const QString root = QStringLiteral("root");
    return {
        {1, QStringLiteral("/sbin/init"), root, Jitter(0.1, 0.2), 9437184},
        {842, QStringLiteral("/usr/sbin/sshd -D"), root, Jitter(0.2, 0.3), 11534336},
        {1204, QStringLiteral("node"), root, Jitter(1.5, 1.0), 89128960},
        {1310, QStringLiteral("/usr/bin/dockerd"), root, Jitter(0.8, 0.5), 44040192},
        {2201, QStringLiteral("nginx: worker process"), QStringLiteral("www-data"), Jitter(0.6, 0.8), 18874368},
        {2340, QStringLiteral("postgres"), QStringLiteral("postgres"), Jitter(2.4, 1.5), 146800640},
        {512, QStringLiteral("/lib/systemd/systemd-journald"), root, 0, 3145728},
    };
}

QList<ProcessInfo> WindowsProcesses()
{
    return {
        {4, QStringLiteral("System"), QString(), Jitter(0.3, 0.4), 4194304},
        {812, QStringLiteral("svchost"), QString(), Jitter(0.8, 0.6), 33554432},
        {1988, QStringLiteral("MsMpEng"), QString(), Jitter(2.1, 1.5), 115343360},
        {2244, QStringLiteral("sqlservr"), QString(), Jitter(4.5, 2.5), 440401920},
        {3102, QStringLiteral("w3wp"), QString(), Jitter(1.2, 1.0), 99614720},
        {3388, QStringLiteral("node"), QString(), Jitter(0.9, 0.7), 62914560},
        {512, QStringLiteral("lsass"), QString(), Jitter(0.4, 0.5), 50331648},
    };
}

} // namespace Tollgard::Core::Host::HostDemoData
