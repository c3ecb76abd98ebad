#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <chrono>
#include <cstdint>
#include <tuple>
#include <utility>

// Readers of the Linux statistics sections (/proc files and df output) and the
// arithmetic that turns two counter samples into percentages and rates.
//
// Every reader is lenient: a missing or malformed figure becomes that
// reader's default, never an error (the one exception is an uptime that a
// duration cannot hold). Counter arithmetic is plain 64-bit arithmetic that
// wraps instead of overflowing, so hostile input cannot trip the program.
namespace Tollgard::Core::Host {

// Cumulative processor times of one kernel CPU line, in clock ticks, in the
// kernel's column order.
struct CpuStatSample {
    std::int64_t User = 0;
    std::int64_t Nice = 0;
    std::int64_t System = 0;
    std::int64_t Idle = 0;
    std::int64_t IoWait = 0;
    std::int64_t Irq = 0;
    std::int64_t SoftIrq = 0;
    std::int64_t Steal = 0;

    std::int64_t Total() const;
    bool operator==(const CpuStatSample&) const = default;
};

// Shares of processor time over a sample window, percent 0..100.
struct CpuBreakdownPercent {
    double User = 0;
    double System = 0;
    double Nice = 0;
    double IoWait = 0;
    double Steal = 0;
    bool operator==(const CpuBreakdownPercent&) const = default;
};

// Cumulative block-device counters summed over the whole disks of a host.
// Sectors are 512-byte units whatever the device's own sector size.
struct DiskStatsSample {
    std::int64_t ReadsCompleted = 0;
    std::int64_t ReadSectors = 0;
    std::int64_t ReadTimeMs = 0;
    std::int64_t WritesCompleted = 0;
    std::int64_t WriteSectors = 0;
    std::int64_t WriteTimeMs = 0;
    bool operator==(const DiskStatsSample&) const = default;
};

// Memory figures in bytes.
struct MemoryInfo {
    std::int64_t TotalBytes = 0;
    std::int64_t UsedBytes = 0;
    std::int64_t CachedBytes = 0;
    std::int64_t FreeBytes = 0;
    std::int64_t SwapTotalBytes = 0;
    std::int64_t SwapUsedBytes = 0;
    bool operator==(const MemoryInfo&) const = default;
};

QString ToString(const CpuStatSample& value);
QString ToString(const CpuBreakdownPercent& value);
QString ToString(const DiskStatsSample& value);
QString ToString(const MemoryInfo& value);

namespace HostStatsParser {

// The model text used when the processor description names no model.
inline constexpr const char* UnknownCpuModel = "Unknown CPU";

// ^cpu\d+  : a per-processor line of /proc/stat.
const QRegularExpression& PerCoreLinePattern();
// A whole disk (SCSI/SATA, virtio, Xen, NVMe namespace or MMC/SD card), never a partition.
const QRegularExpression& WholeDiskPattern();

std::int32_t ParseCpuCoreCount(QStringView text);
// Raises FormatError when the value is not finite or beyond a duration's range.
std::chrono::milliseconds ParseUptime(QStringView text);
MemoryInfo ParseMemory(QStringView text);
QString ParseCpuModelName(QStringView text);
std::tuple<double, double, double> ParseLoadAverage(QStringView text);
// (total bytes, used bytes) from the last line of df output.
std::pair<std::int64_t, std::int64_t> ParseDiskUsage(QStringView text);
CpuStatSample ParseCpuStat(QStringView text);
QList<CpuStatSample> ParsePerCoreCpuStats(QStringView text);
// (received bytes, sent bytes) over every interface but loopback.
std::pair<std::int64_t, std::int64_t> ParseNetDev(QStringView text);
DiskStatsSample ParseDiskStats(QStringView text);

double ComputeCpuUsagePercent(const CpuStatSample& previous, const CpuStatSample& current);
CpuBreakdownPercent ComputeCpuBreakdownPercent(const CpuStatSample& previous, const CpuStatSample& current);
QList<double> ComputePerCoreCpuUsagePercent(const QList<CpuStatSample>& previous, const QList<CpuStatSample>& current);
double ComputeRatePerSecond(std::int64_t delta, std::chrono::microseconds interval);
double ComputeAverageLatencyMs(std::int64_t timeDeltaMs, std::int64_t operationDelta);

} // namespace HostStatsParser

} // namespace Tollgard::Core::Host
