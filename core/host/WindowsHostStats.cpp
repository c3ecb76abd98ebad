#include "core/host/WindowsHostStats.h"

#include "core/common/Errors.h"
#include "core/common/InvariantNumbers.h"
#include "core/host/WireJson.h"

#include <cmath>

namespace Tollgard::Core::Host {

double ClampPercent(double value)
{
    if (value < 0) {
        return 0;
    }
    if (value > 100) {
        return 100;
    }
    return value;
}

namespace WindowsHostStatsParser {

WindowsHostStatsRaw Parse(const QString& text)
{
    const auto document = WireJson::ParseDocument(text.toUtf8());
    if (document.is_null()) {
        throw InvalidOperationError(QStringLiteral("The host printed no statistics."));
    }
    WireJson::RequireObject(document, "Windows statistics");
    WindowsHostStatsRaw raw;
    using WireJson::Read;
    Read(document, "CoreCount", raw.CoreCount);
    Read(document, "CpuModel", raw.CpuModel);
    Read(document, "UptimeSeconds", raw.UptimeSeconds);
    Read(document, "MemTotalKb", raw.MemTotalKb);
    Read(document, "MemFreeKb", raw.MemFreeKb);
    Read(document, "PageFileTotalMb", raw.PageFileTotalMb);
    Read(document, "DiskTotalBytes", raw.DiskTotalBytes);
    Read(document, "DiskFreeBytes", raw.DiskFreeBytes);
    Read(document, "CpuTotalPercent", raw.CpuTotalPercent);
    Read(document, "PerCorePercent", raw.PerCorePercent);
    Read(document, "CpuUserPercent", raw.CpuUserPercent);
    Read(document, "CpuSystemPercent", raw.CpuSystemPercent);
    Read(document, "PageFileUsagePercent", raw.PageFileUsagePercent);
    Read(document, "DiskReadBytesPerSec", raw.DiskReadBytesPerSec);
    Read(document, "DiskWriteBytesPerSec", raw.DiskWriteBytesPerSec);
    Read(document, "DiskReadsPerSec", raw.DiskReadsPerSec);
    Read(document, "DiskWritesPerSec", raw.DiskWritesPerSec);
    Read(document, "DiskReadSecPerOp", raw.DiskReadSecPerOp);
    Read(document, "DiskWriteSecPerOp", raw.DiskWriteSecPerOp);
    Read(document, "ProcessorQueueLength", raw.ProcessorQueueLength);
    Read(document, "NetBytesReceivedPerSec", raw.NetBytesReceivedPerSec);
    Read(document, "NetBytesSentPerSec", raw.NetBytesSentPerSec);
    Read(document, "NetTotalReceivedBytes", raw.NetTotalReceivedBytes);
    Read(document, "NetTotalSentBytes", raw.NetTotalSentBytes);
    Read(document, "DiskTotalReadBytes", raw.DiskTotalReadBytes);
    Read(document, "DiskTotalWriteBytes", raw.DiskTotalWriteBytes);
    return raw;
}

HostSystemStats ToStats(const WindowsHostStatsRaw& raw)
{
    using InvariantNumbers::WrapMul;
    using InvariantNumbers::WrapSub;
    HostSystemStats s;
    s.CpuCoreCount = raw.CoreCount;
    s.CpuUsagePercent = ClampPercent(raw.CpuTotalPercent);
    s.CpuModelName = raw.CpuModel.value_or(QString());
    QList<double> perCore;
    for (const double v : raw.PerCorePercent.value_or(QList<double>{})) {
        perCore.append(ClampPercent(v));
    }
    s.PerCoreCpuUsagePercent = std::move(perCore);
    s.CpuUserPercent = ClampPercent(raw.CpuUserPercent);
    s.CpuSystemPercent = ClampPercent(raw.CpuSystemPercent);
    s.MemoryTotalBytes = WrapMul(raw.MemTotalKb, 1024);
    s.MemoryFreeBytes = WrapMul(raw.MemFreeKb, 1024);
    // The figures come from the host: wrap like every counter, never overflow.
    const std::int64_t memUsed = WrapSub(s.MemoryTotalBytes, s.MemoryFreeBytes);
    s.MemoryUsedBytes = memUsed < 0 ? 0 : memUsed;
    s.SwapTotalBytes = WrapMul(raw.PageFileTotalMb, 1024 * 1024);
    const double swapUsed = static_cast<double>(s.SwapTotalBytes) * ClampPercent(raw.PageFileUsagePercent) / 100.0;
    // Truncation toward zero; NaN or out-of-range values have no integer form.
    s.SwapUsedBytes = TruncateToInt64(swapUsed).value_or(0);
    s.DiskTotalBytes = raw.DiskTotalBytes;
    const std::int64_t diskUsed = WrapSub(raw.DiskTotalBytes, raw.DiskFreeBytes);
    s.DiskUsedBytes = diskUsed < 0 ? 0 : diskUsed;
    // Seconds to milliseconds, keeping what a millisecond can hold; values a
    // duration cannot hold count as unknown.
    s.Uptime = std::chrono::milliseconds{TruncateToInt64(std::round(raw.UptimeSeconds * 1000.0)).value_or(0)};
    s.NetworkReceiveBytesPerSecond = raw.NetBytesReceivedPerSec;
    s.NetworkSendBytesPerSecond = raw.NetBytesSentPerSec;
    s.NetworkTotalReceivedBytes = raw.NetTotalReceivedBytes;
    s.NetworkTotalSentBytes = raw.NetTotalSentBytes;
    s.DiskReadBytesPerSecond = raw.DiskReadBytesPerSec;
    s.DiskWriteBytesPerSecond = raw.DiskWriteBytesPerSec;
    s.DiskReadIops = raw.DiskReadsPerSec;
    s.DiskWriteIops = raw.DiskWritesPerSec;
    s.DiskReadLatencyMs = raw.DiskReadSecPerOp * 1000.0;
    s.DiskWriteLatencyMs = raw.DiskWriteSecPerOp * 1000.0;
    s.DiskTotalReadBytes = raw.DiskTotalReadBytes;
    s.DiskTotalWriteBytes = raw.DiskTotalWriteBytes;
    return s;
}

} // namespace WindowsHostStatsParser

namespace WindowsProcessListParser {

QList<ProcessInfo> Parse(const QString& text)
{
    const auto document = WireJson::ParseDocument(text.toUtf8());
    QList<ProcessInfo> rows;
    if (document.is_null()) {
        return rows;
    }
    if (!document.is_array()) {
        throw FormatError(QStringLiteral("The JSON value could not be read as a list of processes."));
    }
    rows.reserve(static_cast<qsizetype>(document.size()));
    for (const auto& element : document) {
        WireJson::RequireObject(element, "a process");
        WindowsProcessRaw raw;
        WireJson::Read(element, "ProcessId", raw.ProcessId);
        WireJson::Read(element, "Name", raw.Name);
        WireJson::Read(element, "CpuPercent", raw.CpuPercent);
        WireJson::Read(element, "WorkingSetBytes", raw.WorkingSetBytes);
        rows.append({raw.ProcessId, raw.Name.value_or(QString()), QString(), ClampPercent(raw.CpuPercent),
                     raw.WorkingSetBytes});
    }
    return rows;
}

} // namespace WindowsProcessListParser

std::tuple<double, double, double> LoadAverageAccumulator::Update(double value, const QDateTime& now)
{
    if (!LastUpdateAt) {
        Average1Min = Average5Min = Average15Min = value;
    } else {
        double dt = static_cast<double>(LastUpdateAt->msecsTo(now)) / 1000.0;
        if (dt < 0) {
            dt = 0;
        }
        Average1Min = Ewma(Average1Min, value, dt, 1);
        Average5Min = Ewma(Average5Min, value, dt, 5);
        Average15Min = Ewma(Average15Min, value, dt, 15);
    }
    LastUpdateAt = now;
    return {Average1Min, Average5Min, Average15Min};
}

double LoadAverageAccumulator::Ewma(double previous, double value, double elapsedSeconds, double windowMinutes)
{
    return previous + (1 - std::exp(-elapsedSeconds / (windowMinutes * 60))) * (value - previous);
}

} // namespace Tollgard::Core::Host
