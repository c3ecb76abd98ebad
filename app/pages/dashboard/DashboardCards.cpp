#include "app/pages/dashboard/DashboardCards.h"

#include "app/controls/DisplayFormat.h"
#include "app/localization/AppStrings.h"

#include <cmath>

namespace Tollgard::App::Pages::DashboardCards {

using Controls::DisplayFormat::BytesAdaptive;
using Controls::DisplayFormat::Rate;
using Controls::DisplayFormat::Uptime;
using Core::Monitoring::ConnectivityState;
using Localization::AppStrings;
using Localization::PluralText;
using Localization::Text;

namespace {

const QString MillisecondSuffix = QStringLiteral(" ms");
const QString SendMarker = QStringLiteral("\u2191");
const QString ReceiveMarker = QStringLiteral(" \u2193");
const QString ContainersLabel = QStringLiteral("Docker");
// Between the storage percentage and the sizes.
const QString PercentJoin = QStringLiteral("% \u00B7 ");
// The word ESXi reports for a running virtual machine.
const QString PoweredOn = QStringLiteral("poweredOn");

template<typename T>
bool HasData(const Core::Monitoring::EndpointPollResult<T>& result)
{
    return result.State == ConnectivityState::Reachable;
}

QString CoresText(int32_t cores) { return cores > 0 ? PluralText("dashboard.cores", cores) : MissingValue(); }

double Percent(int64_t used, int64_t total)
{
    return total > 0 ? static_cast<double>(used) * 100.0 / static_cast<double>(total) : 0.0;
}

// The storage figures every hypervisor card shares.
void SetStorage(HostCardData& card, std::pair<int64_t, int64_t> sums)
{
    const auto [used, total] = sums;
    card.DiskText = total > 0 ? BytesAdaptive(total) : MissingValue();
    card.HasStorageSummary = total > 0;
    card.StorageSummaryText = FormatStorageSummary(used, total);
}

} // namespace

QString MissingValue() { return Controls::DisplayFormat::Load(std::nullopt); }

QString WholeNumber(double value) { return Controls::DisplayFormat::ByteRateNumber(value); }

QString FormatLatency(Latency latency)
{
    if (!latency) {
        return QString();
    }
    return WholeNumber(latency->count()) + MillisecondSuffix;
}

Fallback FallbackFor(const Framework::Failure& failure)
{
    const auto view = Framework::Failures::Describe(failure);
    return {view.Text, view.Tone};
}

Fallback UnknownKind() { return {Text("dashboard.unknownKind"), Theme::Tone::Neutral}; }

double LoadPercent(const Core::Host::HostSystemStats& stats)
{
    return stats.CpuCoreCount > 0 ? stats.LoadAverage1Min / stats.CpuCoreCount * 100.0 : 0.0;
}

double LoadPercent(const Core::Proxmox::ProxmoxNodeStatus& status)
{
    if (status.CpuCoreCount <= 0 || !status.LoadAverage1m) {
        return 0.0;
    }
    return *status.LoadAverage1m / status.CpuCoreCount * 100.0;
}

QString FormatContainersSummary(const std::optional<QList<Core::Docker::DockerContainerSummary>>& containers)
{
    if (!containers || containers->isEmpty()) {
        return Text("dashboard.noContainers");
    }
    int running = 0;
    for (const auto& container : *containers) {
        running += container.State == Core::Docker::DockerContainerState::Running ? 1 : 0;
    }
    return Text("dashboard.containersCount", {running, static_cast<int>(containers->size())});
}

QString DescribeFailure(ConnectivityState state, const QString& label)
{
    return state == ConnectivityState::TrustMismatch ? Text("dashboard.sourceMismatch", {label})
                                                     : Text("dashboard.sourceUnavailable", {label});
}

std::pair<int64_t, int64_t> AggregateStorage(const QList<Core::Proxmox::ProxmoxStorageSummary>& storages)
{
    int64_t used = 0;
    int64_t total = 0;
    for (const auto& storage : storages) {
        used += storage.UsedBytes;
        total += storage.TotalBytes;
    }
    return {used, total};
}

QString FormatStorageSummary(int64_t used, int64_t total)
{
    if (total <= 0) {
        return MissingValue();
    }
    return WholeNumber(Percent(used, total)) + PercentJoin + BytesAdaptive(used) + QStringLiteral("/") +
           BytesAdaptive(total);
}

namespace {

// A reading the host could not give (not-a-number) shows as missing, not 0.
QString RateOrMissing(double bytesPerSecond)
{
    return std::isnan(bytesPerSecond) ? MissingValue() : Rate(bytesPerSecond);
}

} // namespace

HostCardData HostCard(const Core::Host::HostSystemStats& stats, Latency latency, const ContainersResult& containers)
{
    HostCardData card;
    card.StatusDot = Theme::Tone::Success;
    card.LatencyText = FormatLatency(latency);
    card.CoresText = PluralText("dashboard.cores", stats.CpuCoreCount);
    card.RamText = BytesAdaptive(stats.MemoryTotalBytes);
    card.DiskText = BytesAdaptive(stats.DiskTotalBytes);
    card.UptimeText = Uptime(stats.Uptime);
    card.CpuPercent = stats.CpuUsagePercent;
    card.RamPercent = Percent(stats.MemoryUsedBytes, stats.MemoryTotalBytes);
    card.HasThroughputData = true;
    card.NetworkRateText = SendMarker + RateOrMissing(stats.NetworkSendBytesPerSecond) + ReceiveMarker +
                           RateOrMissing(stats.NetworkReceiveBytesPerSecond);
    card.DiskRateText = Text("dashboard.diskRate", {RateOrMissing(stats.DiskReadBytesPerSecond),
                                                    RateOrMissing(stats.DiskWriteBytesPerSecond)});
    card.HasLoadGauge = stats.CpuCoreCount > 0;
    card.LoadPercent = LoadPercent(stats);
    card.ShowContainersSummary = true;
    card.ContainersSummaryText = HasData(containers) ? FormatContainersSummary(containers.Data)
                                                     : DescribeFailure(containers.State, ContainersLabel);
    return card;
}

namespace {

HostCardData NodeCard(const Core::Proxmox::ProxmoxNodeStatus& node, Latency latency,
                      std::pair<int64_t, int64_t> storage)
{
    HostCardData card;
    card.StatusDot = Theme::Tone::Success;
    card.LatencyText = FormatLatency(latency);
    card.CoresText = CoresText(node.CpuCoreCount);
    card.RamText = BytesAdaptive(node.MemoryTotalBytes);
    card.UptimeText = Uptime(node.Uptime);
    card.CpuPercent = node.CpuUsageFraction * 100.0;
    card.RamPercent = Percent(node.MemoryUsedBytes, node.MemoryTotalBytes);
    card.HasLoadGauge = node.LoadAverage1m.has_value();
    card.LoadPercent = LoadPercent(node);
    SetStorage(card, storage);
    return card;
}

std::pair<int64_t, int64_t> StorageSums(const StorageResult& result)
{
    return HasData(result) ? AggregateStorage(result.Data) : std::pair<int64_t, int64_t>{0, 0};
}

} // namespace

HostCardData ProxmoxCard(const Core::Monitoring::EndpointPollResult<Core::Proxmox::ProxmoxNodeStatus>& status,
                         const Core::Monitoring::EndpointPollResult<Core::Proxmox::ProxmoxGuestSummary>& guests,
                         const StorageResult& storage)
{
    auto card = NodeCard(status.Data, status.Latency, StorageSums(storage));
    card.ShowContainersSummary = true;
    card.ContainersSummaryText = HasData(guests)
                                     ? Text("dashboard.proxmoxGuests", {guests.Data.RunningVms, guests.Data.TotalVms,
                                                                        guests.Data.RunningLxcs, guests.Data.TotalLxcs})
                                     : Text("dashboard.guestsUnavailable");
    return card;
}

HostCardData PbsCard(const Core::Monitoring::EndpointPollResult<Core::Proxmox::ProxmoxNodeStatus>& status,
                     const StorageResult& datastores)
{
    auto card = NodeCard(status.Data, status.Latency, StorageSums(datastores));
    card.HasSwapSummary = status.Data.SwapTotalBytes > 0;
    card.SwapSummaryText =
        BytesAdaptive(status.Data.SwapUsedBytes) + QStringLiteral("/") + BytesAdaptive(status.Data.SwapTotalBytes);
    return card;
}

HostCardData EsxiCard(const Core::Monitoring::EndpointPollResult<Core::Esxi::EsxiHostStats>& stats,
                      const Core::Monitoring::EndpointPollResult<QList<Core::Esxi::EsxiDatastoreSummary>>& datastores,
                      const Core::Monitoring::EndpointPollResult<QList<Core::Esxi::EsxiGuestSummary>>& guests)
{
    const auto& host = stats.Data;
    std::pair<int64_t, int64_t> sums{0, 0};
    if (HasData(datastores)) {
        for (const auto& datastore : datastores.Data) {
            sums.first += datastore.UsedBytes;
            sums.second += datastore.TotalBytes;
        }
    }
    HostCardData card;
    card.StatusDot = Theme::Tone::Success;
    card.LatencyText = FormatLatency(stats.Latency);
    card.CoresText = CoresText(host.CpuCoreCount);
    card.RamText = BytesAdaptive(host.MemoryTotalBytes);
    card.UptimeText = Uptime(std::chrono::seconds(host.UptimeSeconds));
    card.CpuPercent = host.CpuTotalMhz > 0 ? host.CpuUsageMhz * 100.0 / host.CpuTotalMhz : 0.0;
    card.RamPercent = Percent(host.MemoryUsedBytes, host.MemoryTotalBytes);
    SetStorage(card, sums);
    card.ShowContainersSummary = true;
    if (HasData(guests)) {
        int running = 0;
        for (const auto& guest : guests.Data) {
            running += guest.PowerState == PoweredOn ? 1 : 0;
        }
        card.ContainersSummaryText = Text("dashboard.esxiGuests", {running, static_cast<int>(guests.Data.size())});
    } else {
        card.ContainersSummaryText = Text("dashboard.guestsUnavailable");
    }
    return card;
}

HostCardData RdpCard(int32_t port, const QString& latencyText)
{
    HostCardData card;
    card.StatusDot = Theme::Tone::Success;
    card.LatencyText = latencyText;
    card.CoresText = MissingValue();
    card.RamText = MissingValue();
    card.DiskText = MissingValue();
    card.UptimeText = MissingValue();
    card.HasGauges = false;
    card.MinimalStatusTitle = Text("dashboard.rdpTitle", {QString::number(port)});
    card.MinimalStatusSubtitle = Text("dashboard.rdpSubtitle");
    return card;
}

} // namespace Tollgard::App::Pages::DashboardCards
