#include "core/host/HostStatsParser.h"

#include "core/common/Errors.h"
#include "core/common/InvariantNumbers.h"
#include "core/host/HostTexts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tollgard::Core::Host {

using namespace InvariantNumbers;

namespace {

// Tokens are separated by the space character only; tabs stay inside tokens.
QList<QStringView> Tokens(QStringView line) { return line.split(u' ', Qt::SkipEmptyParts); }

QList<QStringView> Lines(QStringView text) { return text.split(u'\n'); }

std::int64_t IntOrZero(const QList<QStringView>& tokens, qsizetype index)
{
    return index < tokens.size() ? ParseInt64(tokens[index]).value_or(0) : 0;
}

double DecimalOrZero(const QList<QStringView>& tokens, qsizetype index)
{
    return index < tokens.size() ? ReadInvariantDouble(tokens[index]).value_or(0.0) : 0.0;
}

double Clamp100(double value)
{
    if (value < 0) {
        return 0;
    }
    if (value > 100) {
        return 100;
    }
    return value;
}

// The eight counters after the key of a /proc/stat CPU line.
CpuStatSample ReadCpuLine(QStringView line)
{
    const auto tokens = Tokens(line);
    return {IntOrZero(tokens, 1), IntOrZero(tokens, 2), IntOrZero(tokens, 3), IntOrZero(tokens, 4),
            IntOrZero(tokens, 5), IntOrZero(tokens, 6), IntOrZero(tokens, 7), IntOrZero(tokens, 8)};
}

std::int64_t ExtractKb(QStringView line) { return IntOrZero(Tokens(line), 1); }

constexpr QLatin1StringView AggregateCpuKey{"cpu "};
constexpr QLatin1StringView ModelNameKey{"model name"};
constexpr QLatin1StringView FallbackModelKeys[] = {QLatin1StringView("cpu model"), QLatin1StringView("Model"),
                                                   QLatin1StringView("Hardware")};
constexpr QLatin1StringView LoopbackInterface{"lo"};

} // namespace

std::int64_t CpuStatSample::Total() const
{
    std::int64_t total = 0;
    for (const std::int64_t v : {User, Nice, System, Idle, IoWait, Irq, SoftIrq, Steal}) {
        total = WrapAdd(total, v);
    }
    return total;
}

QString ToString(const CpuStatSample& v)
{
    return QStringLiteral("CpuStatSample { User = %1, Nice = %2, System = %3, Idle = %4, IoWait = %5, Irq = %6, "
                          "SoftIrq = %7, Steal = %8, Total = %9 }")
        .arg(v.User)
        .arg(v.Nice)
        .arg(v.System)
        .arg(v.Idle)
        .arg(v.IoWait)
        .arg(v.Irq)
        .arg(v.SoftIrq)
        .arg(v.Steal)
        .arg(v.Total());
}

QString ToString(const CpuBreakdownPercent& v)
{
    return QStringLiteral("CpuBreakdownPercent { User = %1, System = %2, Nice = %3, IoWait = %4, Steal = %5 }")
        .arg(v.User)
        .arg(v.System)
        .arg(v.Nice)
        .arg(v.IoWait)
        .arg(v.Steal);
}

QString ToString(const DiskStatsSample& v)
{
    return QStringLiteral("DiskStatsSample { ReadsCompleted = %1, ReadSectors = %2, ReadTimeMs = %3, "
                          "WritesCompleted = %4, WriteSectors = %5, WriteTimeMs = %6 }")
        .arg(v.ReadsCompleted)
        .arg(v.ReadSectors)
        .arg(v.ReadTimeMs)
        .arg(v.WritesCompleted)
        .arg(v.WriteSectors)
        .arg(v.WriteTimeMs);
}

QString ToString(const MemoryInfo& v)
{
    return QStringLiteral("MemoryInfo { TotalBytes = %1, UsedBytes = %2, CachedBytes = %3, FreeBytes = %4, "
                          "SwapTotalBytes = %5, SwapUsedBytes = %6 }")
        .arg(v.TotalBytes)
        .arg(v.UsedBytes)
        .arg(v.CachedBytes)
        .arg(v.FreeBytes)
        .arg(v.SwapTotalBytes)
        .arg(v.SwapUsedBytes);
}

namespace HostStatsParser {

const QRegularExpression& PerCoreLinePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^cpu\\d+ "));
    return pattern;
}

const QRegularExpression& WholeDiskPattern()
{
    // mmcblk: SD cards and eMMC (every Raspberry Pi); their partitions are mmcblk0p1.
    static const QRegularExpression pattern(QStringLiteral("^(sd[a-z]+|vd[a-z]+|xvd[a-z]+|nvme\\d+n\\d+|mmcblk\\d+)$"));
    return pattern;
}

std::int32_t ParseCpuCoreCount(QStringView text) { return ParseInt32(text).value_or(1); }

std::chrono::milliseconds ParseUptime(QStringView text)
{
    const auto tokens = Tokens(text);
    if (tokens.isEmpty()) {
        return std::chrono::milliseconds{0};
    }
    const auto seconds = ReadInvariantDouble(tokens[0]);
    if (!seconds) {
        return std::chrono::milliseconds{0};
    }
    const double ms = std::round(*seconds * 1000.0);
    // 2^63 as a double; anything at or past it cannot be held.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(ms) || ms >= limit || ms < -limit) {
        throw FormatError(FailureKind::ProtocolError, HostTexts::UptimeOutOfRange(),
                          UserText::Reason("host.reply.uptimeOutOfRange"));
    }
    return std::chrono::milliseconds{static_cast<std::int64_t>(ms)};
}

MemoryInfo ParseMemory(QStringView text)
{
    std::int64_t total = 0, available = 0, buffers = 0, cached = 0, swapTotal = 0, swapFree = 0, free = 0;
    bool hasAvailable = false;
    for (const QStringView line : Lines(text)) {
        if (line.startsWith(u"MemTotal:")) {
            total = ExtractKb(line);
        } else if (line.startsWith(u"MemAvailable:")) {
            available = ExtractKb(line);
            hasAvailable = true;
        } else if (line.startsWith(u"Buffers:")) {
            buffers = ExtractKb(line);
        } else if (line.startsWith(u"Cached:")) {
            cached = ExtractKb(line);
        } else if (line.startsWith(u"SwapTotal:")) {
            swapTotal = ExtractKb(line);
        } else if (line.startsWith(u"SwapFree:")) {
            swapFree = ExtractKb(line);
        } else if (line.startsWith(u"MemFree:")) {
            free = ExtractKb(line);
        }
    }
    // Kernels before 3.14 have no MemAvailable; estimate it the way free(1)
    // did then, rather than report all memory as used.
    if (!hasAvailable) {
        available = WrapAdd(WrapAdd(free, buffers), cached);
    }
    const std::int64_t used = std::max<std::int64_t>(0, WrapSub(total, available));
    const std::int64_t cache = WrapAdd(buffers, cached);
    const std::int64_t freeKb = std::max<std::int64_t>(0, WrapSub(WrapSub(total, used), cache));
    const std::int64_t swapUsed = std::max<std::int64_t>(0, WrapSub(swapTotal, swapFree));
    return {WrapMul(total, 1024),  WrapMul(used, 1024),      WrapMul(cache, 1024),
            WrapMul(freeKb, 1024), WrapMul(swapTotal, 1024), WrapMul(swapUsed, 1024)};
}

QString ParseCpuModelName(QStringView text)
{
    for (const QStringView line : Lines(text)) {
        if (!line.startsWith(ModelNameKey)) {
            continue;
        }
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0 || colon == line.size() - 1) {
            continue;
        }
        return line.sliced(colon + 1).trimmed().toString();
    }
    // Kernels that print no model name: MIPS names its processor "cpu
    // model"; 64-bit ARM kernels name at most the board ("Model", as on a
    // Raspberry Pi) or the system on a chip ("Hardware"). These keys must
    // stand alone before the colon: "Model" is not "model name".
    for (const QLatin1StringView key : FallbackModelKeys) {
        for (const QStringView line : Lines(text)) {
            const qsizetype colon = line.indexOf(u':');
            if (colon < 0 || line.first(colon).trimmed() != key) {
                continue;
            }
            const QStringView value = line.sliced(colon + 1).trimmed();
            if (!value.isEmpty()) {
                return value.toString();
            }
        }
    }
    return QString::fromLatin1(UnknownCpuModel);
}

std::tuple<double, double, double> ParseLoadAverage(QStringView text)
{
    const auto tokens = Tokens(text);
    return {DecimalOrZero(tokens, 0), DecimalOrZero(tokens, 1), DecimalOrZero(tokens, 2)};
}

std::pair<std::int64_t, std::int64_t> ParseDiskUsage(QStringView text)
{
    QStringView last;
    int count = 0;
    for (const QStringView line : Lines(text)) {
        const QStringView trimmed = line.trimmed();
        if (!trimmed.isEmpty()) {
            last = trimmed;
            ++count;
        }
    }
    if (count < 2) {
        return {0, 0};
    }
    const auto tokens = Tokens(last);
    if (tokens.size() < 2) {
        return {0, 0};
    }
    const auto total = ParseInt64(tokens[0]);
    const auto used = ParseInt64(tokens[1]);
    if (!total || !used) {
        return {0, 0};
    }
    return {*total, *used};
}

CpuStatSample ParseCpuStat(QStringView text)
{
    for (const QStringView line : Lines(text)) {
        if (line.startsWith(AggregateCpuKey)) {
            return ReadCpuLine(line);
        }
    }
    return {};
}

QList<CpuStatSample> ParsePerCoreCpuStats(QStringView text)
{
    QList<CpuStatSample> samples;
    for (const QStringView line : Lines(text)) {
        if (PerCoreLinePattern().match(line).hasMatch()) {
            samples.append(ReadCpuLine(line));
        }
    }
    return samples;
}

std::pair<std::int64_t, std::int64_t> ParseNetDev(QStringView text)
{
    std::int64_t received = 0;
    std::int64_t sent = 0;
    for (const QStringView raw : Lines(text)) {
        const QStringView line = raw.trimmed();
        const qsizetype colon = line.indexOf(u':');
        if (colon <= 0) {
            continue;
        }
        if (line.first(colon).trimmed() == LoopbackInterface) {
            continue;
        }
        const auto tokens = Tokens(line.sliced(colon + 1));
        if (tokens.size() < 9) {
            continue;
        }
        if (const auto rx = ParseInt64(tokens[0])) {
            received = WrapAdd(received, *rx);
        }
        if (const auto tx = ParseInt64(tokens[8])) {
            sent = WrapAdd(sent, *tx);
        }
    }
    return {received, sent};
}

DiskStatsSample ParseDiskStats(QStringView text)
{
    DiskStatsSample sum;
    for (const QStringView line : Lines(text)) {
        const auto tokens = Tokens(line.trimmed());
        if (tokens.size() < 14 || !WholeDiskPattern().match(tokens[2]).hasMatch()) {
            continue;
        }
        sum.ReadsCompleted = WrapAdd(sum.ReadsCompleted, IntOrZero(tokens, 3));
        sum.ReadSectors = WrapAdd(sum.ReadSectors, IntOrZero(tokens, 5));
        sum.ReadTimeMs = WrapAdd(sum.ReadTimeMs, IntOrZero(tokens, 6));
        sum.WritesCompleted = WrapAdd(sum.WritesCompleted, IntOrZero(tokens, 7));
        sum.WriteSectors = WrapAdd(sum.WriteSectors, IntOrZero(tokens, 9));
        sum.WriteTimeMs = WrapAdd(sum.WriteTimeMs, IntOrZero(tokens, 10));
    }
    return sum;
}

double ComputeCpuUsagePercent(const CpuStatSample& previous, const CpuStatSample& current)
{
    const std::int64_t totalDelta = WrapSub(current.Total(), previous.Total());
    if (totalDelta <= 0) {
        return 0;
    }
    const std::int64_t idleDelta =
        WrapSub(WrapAdd(current.Idle, current.IoWait), WrapAdd(previous.Idle, previous.IoWait));
    const double busy = static_cast<double>(totalDelta) - static_cast<double>(idleDelta);
    return Clamp100(busy * 100.0 / static_cast<double>(totalDelta));
}

CpuBreakdownPercent ComputeCpuBreakdownPercent(const CpuStatSample& previous, const CpuStatSample& current)
{
    const std::int64_t totalDelta = WrapSub(current.Total(), previous.Total());
    if (totalDelta <= 0) {
        return {};
    }
    const auto share = [&](std::int64_t before, std::int64_t after) {
        return Clamp100(static_cast<double>(WrapSub(after, before)) * 100.0 / static_cast<double>(totalDelta));
    };
    return {share(previous.User, current.User), share(previous.System, current.System),
            share(previous.Nice, current.Nice), share(previous.IoWait, current.IoWait),
            share(previous.Steal, current.Steal)};
}

QList<double> ComputePerCoreCpuUsagePercent(const QList<CpuStatSample>& previous, const QList<CpuStatSample>& current)
{
    const qsizetype n = std::min(previous.size(), current.size());
    QList<double> result;
    result.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        result.append(ComputeCpuUsagePercent(previous[i], current[i]));
    }
    return result;
}

double ComputeRatePerSecond(std::int64_t delta, std::chrono::microseconds interval)
{
    const double seconds = std::chrono::duration<double>(interval).count();
    if (seconds <= 0) {
        return 0;
    }
    return static_cast<double>(std::max<std::int64_t>(0, delta)) / seconds;
}

double ComputeAverageLatencyMs(std::int64_t timeDeltaMs, std::int64_t operationDelta)
{
    if (operationDelta <= 0) {
        return 0;
    }
    return static_cast<double>(std::max<std::int64_t>(0, timeDeltaMs)) / static_cast<double>(operationDelta);
}

} // namespace HostStatsParser

} // namespace Tollgard::Core::Host
