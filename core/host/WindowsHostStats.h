#pragma once

#include "core/host/HostSystemStats.h"
#include "core/host/ProcessInfo.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <tuple>

namespace Tollgard::Core::Host {

// The JSON object that the Windows statistics script prints; every member's
// key is its name. Percentages as the host measured them (not yet clamped).
struct WindowsHostStatsRaw {
    std::int32_t CoreCount = 0;
    std::optional<QString> CpuModel;
    double UptimeSeconds = 0;
    std::int64_t MemTotalKb = 0;
    std::int64_t MemFreeKb = 0;
    std::int64_t PageFileTotalMb = 0;
    std::int64_t DiskTotalBytes = 0;
    std::int64_t DiskFreeBytes = 0;
    double CpuTotalPercent = 0;
    std::optional<QList<double>> PerCorePercent;
    double CpuUserPercent = 0;
    double CpuSystemPercent = 0;
    double PageFileUsagePercent = 0;
    double DiskReadBytesPerSec = 0;
    double DiskWriteBytesPerSec = 0;
    double DiskReadsPerSec = 0;
    double DiskWritesPerSec = 0;
    double DiskReadSecPerOp = 0;
    double DiskWriteSecPerOp = 0;
    double ProcessorQueueLength = 0;
    double NetBytesReceivedPerSec = 0;
    double NetBytesSentPerSec = 0;
    std::int64_t NetTotalReceivedBytes = 0;
    std::int64_t NetTotalSentBytes = 0;
    std::int64_t DiskTotalReadBytes = 0;
    std::int64_t DiskTotalWriteBytes = 0;
    // The classes the script could not read (or found empty); the figures
    // taken from them are zeros that mean nothing.
    std::optional<QList<QString>> Unavailable;

    bool operator==(const WindowsHostStatsRaw&) const = default;
};

// One process in the Windows process-list JSON array.
struct WindowsProcessRaw {
    std::int32_t ProcessId = 0;
    std::optional<QString> Name;
    double CpuPercent = 0;
    std::int64_t WorkingSetBytes = 0;

    bool operator==(const WindowsProcessRaw&) const = default;
};

namespace WindowsHostStatsParser {
// Raises FormatError on anything but one WindowsHostStatsRaw object, and
// InvalidOperationError when the output is the JSON null value.
WindowsHostStatsRaw Parse(const QString& text);
// The record the dashboard shows, without load averages (they need history).
// What came from an unavailable class is not-a-number (readings) or stays
// at its default, and the classes are named in UnavailableReadings.
HostSystemStats ToStats(const WindowsHostStatsRaw& raw);

// The classes behind the figures, as the script names them when it cannot read one.
inline constexpr QLatin1StringView ProcessorCounters{"Win32_PerfRawData_PerfOS_Processor"};
inline constexpr QLatin1StringView DiskCounters{"Win32_PerfRawData_PerfDisk_PhysicalDisk"};
inline constexpr QLatin1StringView NetworkCounters{"Win32_PerfRawData_Tcpip_NetworkInterface"};
inline constexpr QLatin1StringView SystemCounters{"Win32_PerfRawData_PerfOS_System"};

// Whether the queue length (and so the load averages) could be read.
bool HasProcessorQueue(const WindowsHostStatsRaw& raw);
} // namespace WindowsHostStatsParser

namespace WindowsProcessListParser {
// A JSON array of WindowsProcessRaw or null (an empty list); raises
// FormatError on anything else.
QList<ProcessInfo> Parse(const QString& text);
} // namespace WindowsProcessListParser

// Clamps to 0..100; not-a-number passes unchanged.
double ClampPercent(double value);

// Load averages for a host that has none: the processor queue length,
// smoothed exponentially over 1, 5 and 15 minutes across polls, weighted by
// the real time between them.
class LoadAverageAccumulator {
public:
    std::tuple<double, double, double> Update(double value, const QDateTime& now);

    double Average1Min = 0;
    double Average5Min = 0;
    double Average15Min = 0;
    std::optional<QDateTime> LastUpdateAt;

private:
    static double Ewma(double previous, double value, double elapsedSeconds, double windowMinutes);
};

} // namespace Tollgard::Core::Host
