#include "app/pages/detail/HostStatsViewModel.h"

#include "app/controls/DisplayFormat.h"
#include "app/localization/AppStrings.h"
#include "app/pages/parts/HostRows.h"

#include <algorithm>
#include <cmath>

namespace Tollgard::App::Pages::Detail {

using Controls::LoadSample;
using Controls::DisplayFormat::BytesAdaptive;
using Controls::DisplayFormat::Rate;
using Localization::PluralText;
using Localization::Text;
using namespace HostRows;

HostStatsViewModel::HostStatsViewModel(QObject* parent) : QObject(parent), m_cores(CoreUsageRowViewModel::Roles()) {}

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
    m_cpuBreakdown = Text("detail.stats.cpuBreakdown", {Percent(stats.CpuUserPercent), Percent(stats.CpuSystemPercent),
                                                        Percent(stats.CpuNicePercent), Percent(stats.CpuIoWaitPercent),
                                                        Percent(stats.CpuStealPercent)});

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
    m_loadSamples.append({stats.LoadAverage1Min, stats.LoadAverage5Min, stats.LoadAverage15Min});
    while (m_loadSamples.size() > MaxLoadSamples) {
        m_loadSamples.removeFirst();
    }
    m_loadText = Text("detail.stats.loadAverages",
                      {Load(stats.LoadAverage1Min), Load(stats.LoadAverage5Min), Load(stats.LoadAverage15Min)});
    const QString swap =
        stats.SwapTotalBytes > 0
            ? Text("detail.stats.swap", {BytesAdaptive(stats.SwapUsedBytes), BytesAdaptive(stats.SwapTotalBytes)})
            : Text("detail.stats.noSwap");
    m_memoryText = Text("detail.stats.memoryLine",
                        {BytesAdaptive(stats.MemoryUsedBytes), BytesAdaptive(stats.MemoryTotalBytes),
                         BytesAdaptive(stats.MemoryCachedBytes), BytesAdaptive(stats.MemoryFreeBytes), swap});
    m_diskUsageText =
        Text("detail.stats.diskUsage", {BytesAdaptive(stats.DiskUsedBytes), BytesAdaptive(stats.DiskTotalBytes)});
    m_diskIoText =
        Text("detail.stats.diskIo", {Rate(stats.DiskReadBytesPerSecond), Percent(stats.DiskReadIops),
                                     Latency(stats.DiskReadLatencyMs), BytesAdaptive(stats.DiskTotalReadBytes),
                                     Rate(stats.DiskWriteBytesPerSecond), Percent(stats.DiskWriteIops),
                                     Latency(stats.DiskWriteLatencyMs), BytesAdaptive(stats.DiskTotalWriteBytes)});
    m_networkText = Text("detail.stats.networkLine",
                         {Rate(stats.NetworkReceiveBytesPerSecond), BytesAdaptive(stats.NetworkTotalReceivedBytes),
                          Rate(stats.NetworkSendBytesPerSecond), BytesAdaptive(stats.NetworkTotalSentBytes)});
    m_uptimeText = Text("detail.stats.uptime", {Controls::DisplayFormat::Uptime(stats.Uptime)});
    Q_EMIT changed();
}

} // namespace Tollgard::App::Pages::Detail
