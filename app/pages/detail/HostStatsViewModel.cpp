#include "app/pages/detail/HostStatsViewModel.h"

#include "app/controls/DisplayFormat.h"
#include "app/localization/AppStrings.h"
#include "app/pages/parts/rows/HostRows.h"

#include <algorithm>
#include <cmath>

namespace Tollgard::App::Pages::Detail {

using Controls::LoadSample;
using Controls::DisplayFormat::BytesAdaptive;
using Controls::DisplayFormat::Rate;
using Localization::PluralText;
using Localization::Text;
using namespace HostRows;

namespace {

// A reading the host could not give (not-a-number) shows as the missing
// value, as the dashboard shows it, never as "nan".
QString Figure(double value, QString (*format)(double)) { return std::isnan(value) ? MissingValueText : format(value); }

QString RateFigure(double bytesPerSecond)
{
    return Figure(bytesPerSecond, [](double v) { return Rate(v); });
}

} // namespace

HostStatsViewModel::HostStatsViewModel(QObject* parent) : QObject(parent), m_cores(RowRoles<CoreUsageRowViewModel>()) {}

QVariantList HostStatsViewModel::LoadSamplesForChart() const
{
    QVariantList samples;
    samples.reserve(m_loadSamples.size());
    for (const auto& sample : m_loadSamples) {
        samples.append(QVariant::fromValue(sample));
    }
    return samples;
}

void HostStatsViewModel::Hide()
{
    if (m_visible) {
        m_visible = false;
        Q_EMIT changed();
    }
}

void HostStatsViewModel::Apply(const Core::Host::HostSystemStats& stats, bool isDemo)
{
    m_visible = true;
    m_cpuPercent = stats.CpuUsagePercent;
    m_memoryPercent = stats.MemoryTotalBytes > 0 ? static_cast<double>(stats.MemoryUsedBytes) * 100.0 /
                                                       static_cast<double>(stats.MemoryTotalBytes)
                                                 : 0;
    m_cpuTitle =
        PluralText("detail.stats.cpuTitle", stats.CpuCoreCount, {stats.CpuModelName.value_or(MissingValueText)});
    QList<CoreUsageRowViewModel> cores;
    for (int i = 0; i < stats.PerCoreCpuUsagePercent.size(); ++i) {
        cores.append(CoreUsageRowViewModel::From(stats.PerCoreCpuUsagePercent.at(i), i));
    }
    m_cores.Replace(ToMaps(cores));
    const double breakdown[] = {stats.CpuUserPercent, stats.CpuSystemPercent, stats.CpuNicePercent,
                                stats.CpuIoWaitPercent, stats.CpuStealPercent};
    if (std::all_of(std::begin(breakdown), std::end(breakdown), [](double v) { return std::isnan(v); })) {
        m_cpuBreakdown = MissingValueText;
    } else {
        m_cpuBreakdown =
            Text("detail.stats.cpuBreakdown",
                 {Figure(breakdown[0], Percent), Figure(breakdown[1], Percent), Figure(breakdown[2], Percent),
                  Figure(breakdown[3], Percent), Figure(breakdown[4], Percent)});
    }

    if (isDemo && m_loadSamples.isEmpty()) {
        // A demonstration host shows a history at once, spread around its
        // first reading.
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int i = 0; i < DemoSeedSamples; ++i) {
            const double a = unit(m_random);
            const double b = unit(m_random);
            const double c = unit(m_random);
            m_loadSamples.append({std::max(0.0, stats.LoadAverage1Min + (a - 0.5) * 0.2),
                                  std::max(0.0, stats.LoadAverage5Min + (b - 0.5) * 0.15),
                                  std::max(0.0, stats.LoadAverage15Min + (c - 0.5) * 0.1)});
        }
    }
    // A poll without its load averages leaves a gap in the history rather
    // than a fall to zero.
    if (std::isfinite(stats.LoadAverage1Min) && std::isfinite(stats.LoadAverage5Min) &&
        std::isfinite(stats.LoadAverage15Min)) {
        m_loadSamples.append({stats.LoadAverage1Min, stats.LoadAverage5Min, stats.LoadAverage15Min});
    }
    while (m_loadSamples.size() > MaxLoadSamples) {
        m_loadSamples.removeFirst();
    }
    m_loadText =
        Text("detail.stats.loadAverages", {Figure(stats.LoadAverage1Min, Load), Figure(stats.LoadAverage5Min, Load),
                                           Figure(stats.LoadAverage15Min, Load)});
    const QString swap =
        stats.SwapTotalBytes > 0
            ? Text("detail.stats.swap", {BytesAdaptive(stats.SwapUsedBytes), BytesAdaptive(stats.SwapTotalBytes)})
            : Text("detail.stats.noSwap");
    m_memoryText = Text("detail.stats.memoryLine",
                        {BytesAdaptive(stats.MemoryUsedBytes), BytesAdaptive(stats.MemoryTotalBytes),
                         BytesAdaptive(stats.MemoryCachedBytes), BytesAdaptive(stats.MemoryFreeBytes), swap});
    m_diskUsageText =
        Text("detail.stats.diskUsage", {BytesAdaptive(stats.DiskUsedBytes), BytesAdaptive(stats.DiskTotalBytes)});
    m_diskIoText = Text("detail.stats.diskIo",
                        {RateFigure(stats.DiskReadBytesPerSecond), Figure(stats.DiskReadIops, Percent),
                         Figure(stats.DiskReadLatencyMs, Latency), BytesAdaptive(stats.DiskTotalReadBytes),
                         RateFigure(stats.DiskWriteBytesPerSecond), Figure(stats.DiskWriteIops, Percent),
                         Figure(stats.DiskWriteLatencyMs, Latency), BytesAdaptive(stats.DiskTotalWriteBytes)});
    m_networkText =
        Text("detail.stats.networkLine",
             {RateFigure(stats.NetworkReceiveBytesPerSecond), BytesAdaptive(stats.NetworkTotalReceivedBytes),
              RateFigure(stats.NetworkSendBytesPerSecond), BytesAdaptive(stats.NetworkTotalSentBytes)});
    m_uptimeText = Text("detail.stats.uptime", {Controls::DisplayFormat::Uptime(stats.Uptime)});
    Q_EMIT changed();
}

} // namespace Tollgard::App::Pages::Detail
