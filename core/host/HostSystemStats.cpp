#include "core/host/HostSystemStats.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Tollgard::Core::Host {

namespace {

template<typename M>
using Member = std::pair<const char*, M HostSystemStats::*>;

// One table of the members in declaration order serves equality and the text
// form, so neither can miss a member.
auto Members()
{
    using S = HostSystemStats;
    return std::tuple{
        Member<std::int32_t>{"CpuCoreCount", &S::CpuCoreCount},
        Member<double>{"CpuUsagePercent", &S::CpuUsagePercent},
        Member<std::optional<QString>>{"CpuModelName", &S::CpuModelName},
        Member<QList<double>>{"PerCoreCpuUsagePercent", &S::PerCoreCpuUsagePercent},
        Member<double>{"CpuUserPercent", &S::CpuUserPercent},
        Member<double>{"CpuSystemPercent", &S::CpuSystemPercent},
        Member<double>{"CpuNicePercent", &S::CpuNicePercent},
        Member<double>{"CpuIoWaitPercent", &S::CpuIoWaitPercent},
        Member<double>{"CpuStealPercent", &S::CpuStealPercent},
        Member<double>{"LoadAverage1Min", &S::LoadAverage1Min},
        Member<double>{"LoadAverage5Min", &S::LoadAverage5Min},
        Member<double>{"LoadAverage15Min", &S::LoadAverage15Min},
        Member<std::int64_t>{"MemoryTotalBytes", &S::MemoryTotalBytes},
        Member<std::int64_t>{"MemoryUsedBytes", &S::MemoryUsedBytes},
        Member<std::int64_t>{"MemoryCachedBytes", &S::MemoryCachedBytes},
        Member<std::int64_t>{"MemoryFreeBytes", &S::MemoryFreeBytes},
        Member<std::int64_t>{"SwapTotalBytes", &S::SwapTotalBytes},
        Member<std::int64_t>{"SwapUsedBytes", &S::SwapUsedBytes},
        Member<std::int64_t>{"DiskTotalBytes", &S::DiskTotalBytes},
        Member<std::int64_t>{"DiskUsedBytes", &S::DiskUsedBytes},
        Member<std::chrono::milliseconds>{"Uptime", &S::Uptime},
        Member<double>{"NetworkReceiveBytesPerSecond", &S::NetworkReceiveBytesPerSecond},
        Member<double>{"NetworkSendBytesPerSecond", &S::NetworkSendBytesPerSecond},
        Member<std::int64_t>{"NetworkTotalReceivedBytes", &S::NetworkTotalReceivedBytes},
        Member<std::int64_t>{"NetworkTotalSentBytes", &S::NetworkTotalSentBytes},
        Member<double>{"DiskReadBytesPerSecond", &S::DiskReadBytesPerSecond},
        Member<double>{"DiskWriteBytesPerSecond", &S::DiskWriteBytesPerSecond},
        Member<double>{"DiskReadIops", &S::DiskReadIops},
        Member<double>{"DiskWriteIops", &S::DiskWriteIops},
        Member<double>{"DiskReadLatencyMs", &S::DiskReadLatencyMs},
        Member<double>{"DiskWriteLatencyMs", &S::DiskWriteLatencyMs},
        Member<std::int64_t>{"DiskTotalReadBytes", &S::DiskTotalReadBytes},
        Member<std::int64_t>{"DiskTotalWriteBytes", &S::DiskTotalWriteBytes},
        Member<QStringList>{"UnavailableReadings", &S::UnavailableReadings},
    };
}

bool SameReading(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

template<typename M>
bool SameValue(const M& a, const M& b)
{
    if constexpr (std::is_same_v<M, double>) {
        return SameReading(a, b);
    } else if constexpr (std::is_same_v<M, QList<double>>) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameReading);
    } else {
        return a == b;
    }
}

QString Text(double value) { return QString::number(value, 'g', 17); }

template<typename M>
QString Text(const M& value)
{
    if constexpr (std::is_same_v<M, std::optional<QString>>) {
        return value ? *value : QStringLiteral("null");
    } else if constexpr (std::is_same_v<M, QList<double>>) {
        QStringList parts;
        for (double v : value) {
            parts.append(Text(v));
        }
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    } else if constexpr (std::is_same_v<M, QStringList>) {
        return QLatin1Char('[') + value.join(QStringLiteral(", ")) + QLatin1Char(']');
    } else if constexpr (std::is_same_v<M, std::chrono::milliseconds>) {
        return QString::number(value.count()) + QStringLiteral(" ms");
    } else {
        return QString::number(value);
    }
}

} // namespace

bool HostSystemStats::operator==(const HostSystemStats& other) const
{
    return std::apply(
        [&](const auto&... members) { return (SameValue(this->*members.second, other.*members.second) && ...); },
        Members());
}

QString ToString(const HostSystemStats& stats)
{
    QStringList parts;
    std::apply(
        [&](const auto&... members) {
            (parts.append(QLatin1String(members.first) + QStringLiteral(" = ") + Text(stats.*members.second)), ...);
        },
        Members());
    return QStringLiteral("HostSystemStats { ") + parts.join(QStringLiteral(", ")) + QStringLiteral(" }");
}

} // namespace Tollgard::Core::Host
