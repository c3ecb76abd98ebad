#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>

namespace Tollgard::Core::Host {

// A host's load at one poll. Percentages are 0 to 100, sizes bytes, rates per
// second; a collector leaves what it cannot measure at its default.
struct HostSystemStats {
    std::int32_t CpuCoreCount = 0;
    double CpuUsagePercent = 0;
    std::optional<QString> CpuModelName;
    // Busy percent of each logical processor, in the host's processor order.
    QList<double> PerCoreCpuUsagePercent;
    double CpuUserPercent = 0;
    double CpuSystemPercent = 0;
    double CpuNicePercent = 0;
    double CpuIoWaitPercent = 0;
    double CpuStealPercent = 0;
    double LoadAverage1Min = 0;
    double LoadAverage5Min = 0;
    double LoadAverage15Min = 0;
    std::int64_t MemoryTotalBytes = 0;
    std::int64_t MemoryUsedBytes = 0;
    std::int64_t MemoryCachedBytes = 0;
    std::int64_t MemoryFreeBytes = 0;
    std::int64_t SwapTotalBytes = 0;
    std::int64_t SwapUsedBytes = 0;
    std::int64_t DiskTotalBytes = 0;
    std::int64_t DiskUsedBytes = 0;
    std::chrono::milliseconds Uptime{0};
    double NetworkReceiveBytesPerSecond = 0;
    double NetworkSendBytesPerSecond = 0;
    std::int64_t NetworkTotalReceivedBytes = 0;
    std::int64_t NetworkTotalSentBytes = 0;
    double DiskReadBytesPerSecond = 0;
    double DiskWriteBytesPerSecond = 0;
    double DiskReadIops = 0;
    double DiskWriteIops = 0;
    double DiskReadLatencyMs = 0;
    double DiskWriteLatencyMs = 0;
    std::int64_t DiskTotalReadBytes = 0;
    std::int64_t DiskTotalWriteBytes = 0;
    // What the host could not be read from (a Windows host names its
    // performance and system classes). The figures that come from there
    // are not-a-number where they are readings, or stay at their defaults.
    QStringList UnavailableReadings;

    // Every member equal; two not-a-number readings count as equal, so a
    // poll that could not compute a rate does not look like a change.
    bool operator==(const HostSystemStats& other) const;
};

// Diagnostic text naming every member with its value, in member order.
QString ToString(const HostSystemStats& stats);

} // namespace Tollgard::Core::Host
