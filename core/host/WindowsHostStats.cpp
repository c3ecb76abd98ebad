#include "core/host/WindowsHostStats.h"

#include "core/common/Errors.h"
#include "core/common/InvariantNumbers.h"
#include "core/host/HostTexts.h"
#include "core/json/JsonContractReader.h"

#include <cmath>
#include <limits>

// The keys the scripts print, which are the members' own names.
namespace Tollgard::Core::Json::Wire {

template<>
struct Contract<Host::WindowsHostStatsRaw> {
    using R = Host::WindowsHostStatsRaw;
    static constexpr MemberInfo Members[] = {
        Member<&R::CoreCount>("CoreCount"),
        Member<&R::CpuModel>("CpuModel"),
        Member<&R::UptimeSeconds>("UptimeSeconds"),
        Member<&R::MemTotalKb>("MemTotalKb"),
        Member<&R::MemFreeKb>("MemFreeKb"),
        Member<&R::PageFileTotalMb>("PageFileTotalMb"),
        Member<&R::DiskTotalBytes>("DiskTotalBytes"),
        Member<&R::DiskFreeBytes>("DiskFreeBytes"),
        Member<&R::CpuTotalPercent>("CpuTotalPercent"),
        Member<&R::PerCorePercent>("PerCorePercent"),
        Member<&R::CpuUserPercent>("CpuUserPercent"),
        Member<&R::CpuSystemPercent>("CpuSystemPercent"),
        Member<&R::PageFileUsagePercent>("PageFileUsagePercent"),
        Member<&R::DiskReadBytesPerSec>("DiskReadBytesPerSec"),
        Member<&R::DiskWriteBytesPerSec>("DiskWriteBytesPerSec"),
        Member<&R::DiskReadsPerSec>("DiskReadsPerSec"),
        Member<&R::DiskWritesPerSec>("DiskWritesPerSec"),
        Member<&R::DiskReadSecPerOp>("DiskReadSecPerOp"),
        Member<&R::DiskWriteSecPerOp>("DiskWriteSecPerOp"),
        Member<&R::ProcessorQueueLength>("ProcessorQueueLength"),
        Member<&R::NetBytesReceivedPerSec>("NetBytesReceivedPerSec"),
        Member<&R::NetBytesSentPerSec>("NetBytesSentPerSec"),
        Member<&R::NetTotalReceivedBytes>("NetTotalReceivedBytes"),
        Member<&R::NetTotalSentBytes>("NetTotalSentBytes"),
        Member<&R::DiskTotalReadBytes>("DiskTotalReadBytes"),
        Member<&R::DiskTotalWriteBytes>("DiskTotalWriteBytes"),
        Member<&R::Unavailable>("Unavailable"),
    };
};

template<>
struct Contract<Host::WindowsProcessRaw> {
    using R = Host::WindowsProcessRaw;
    static constexpr MemberInfo Members[] = {
        Member<&R::ProcessId>("ProcessId"),
        Member<&R::Name>("Name"),
        Member<&R::CpuPercent>("CpuPercent"),
        Member<&R::WorkingSetBytes>("WorkingSetBytes"),
    };
};

} // namespace Tollgard::Core::Json::Wire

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
    const QByteArray utf8 = text.toUtf8();
    std::optional<WindowsHostStatsRaw> raw = Json::Wire::Read<WindowsHostStatsRaw>(utf8);
    if (!raw) {
        throw InvalidOperationError(FailureKind::ProtocolError, HostTexts::NoStatistics(),
                                    UserText::Reason("host.reply.noStatistics"));
    }
    return *raw;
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

    // Zeros from a class that could not be read are not readings.
    const QList<QString> unavailable = raw.Unavailable.value_or(QList<QString>{});
    constexpr double missing = std::numeric_limits<double>::quiet_NaN();
    for (const QString& source : unavailable) {
        if (!s.UnavailableReadings.contains(source)) {
            s.UnavailableReadings.append(source);
        }
    }
    if (unavailable.contains(ProcessorCounters)) {
        // Windows has no nice, I/O-wait or steal time; beside missing user
        // and system times their zeros would read as measured.
        s.CpuUsagePercent = s.CpuUserPercent = s.CpuSystemPercent = missing;
        s.CpuNicePercent = s.CpuIoWaitPercent = s.CpuStealPercent = missing;
        s.PerCoreCpuUsagePercent.clear();
    }
    if (unavailable.contains(DiskCounters)) {
        s.DiskReadBytesPerSecond = s.DiskWriteBytesPerSecond = missing;
        s.DiskReadIops = s.DiskWriteIops = missing;
        s.DiskReadLatencyMs = s.DiskWriteLatencyMs = missing;
    }
    if (unavailable.contains(NetworkCounters)) {
        s.NetworkReceiveBytesPerSecond = s.NetworkSendBytesPerSecond = missing;
    }
    if (!HasProcessorQueue(raw)) {
        s.LoadAverage1Min = s.LoadAverage5Min = s.LoadAverage15Min = missing;
    }
    return s;
}

bool HasProcessorQueue(const WindowsHostStatsRaw& raw)
{
    return !raw.Unavailable || !raw.Unavailable->contains(SystemCounters);
}

} // namespace WindowsHostStatsParser

namespace WindowsProcessListParser {

QList<ProcessInfo> Parse(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const std::optional<QList<WindowsProcessRaw>> raws = Json::Wire::Read<QList<WindowsProcessRaw>>(utf8);
    QList<ProcessInfo> rows;
    for (const WindowsProcessRaw& raw : raws.value_or(QList<WindowsProcessRaw>{})) {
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
