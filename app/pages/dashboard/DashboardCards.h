#pragma once

#include "app/framework/Failure.h"
#include "app/pages/dashboard/HostCardData.h"
#include "core/docker/DockerContainerSummary.h"
#include "core/esxi/EsxiRecords.h"
#include "core/host/HostSystemStats.h"
#include "core/monitoring/EndpointPollResult.h"
#include "core/proxmox/ProxmoxGuests.h"
#include "core/proxmox/ProxmoxNodeStatus.h"
#include "core/proxmox/ProxmoxStorage.h"

#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

// Turning poll results into what a dashboard card shows. Pure functions: the
// page's polls fetch, these decide the texts, figures and colours.
namespace Tollgard::App::Pages::DashboardCards {

using Latency = std::optional<std::chrono::duration<double, std::milli>>;
using ContainersResult = Core::Monitoring::EndpointPollResult<QList<Core::Docker::DockerContainerSummary>>;
using StorageResult = Core::Monitoring::EndpointPollResult<QList<Core::Proxmox::ProxmoxStorageSummary>>;

// The card's text for a figure it has no value for.
QString MissingValue();
// Whole number, no decimals, in the current locale.
QString WholeNumber(double value);
QString FormatLatency(Latency latency);

struct Fallback {
    QString Text;
    Theme::Tone Tone = Theme::Tone::Neutral;
};
// A failed primary request, as the failure mapper words and tones it.
Fallback FallbackFor(const Framework::Failure& failure);
Fallback UnknownKind();

double LoadPercent(const Core::Host::HostSystemStats& stats);
double LoadPercent(const Core::Proxmox::ProxmoxNodeStatus& status);
QString FormatContainersSummary(const std::optional<QList<Core::Docker::DockerContainerSummary>>& containers);
QString DescribeFailure(Core::Monitoring::ConnectivityState state, const QString& label);
std::pair<int64_t, int64_t> AggregateStorage(const QList<Core::Proxmox::ProxmoxStorageSummary>& storages);
QString FormatStorageSummary(int64_t used, int64_t total);

HostCardData HostCard(const Core::Host::HostSystemStats& stats, Latency latency, const ContainersResult& containers);
HostCardData ProxmoxCard(const Core::Monitoring::EndpointPollResult<Core::Proxmox::ProxmoxNodeStatus>& status,
                         const Core::Monitoring::EndpointPollResult<Core::Proxmox::ProxmoxGuestSummary>& guests,
                         const StorageResult& storage);
HostCardData PbsCard(const Core::Monitoring::EndpointPollResult<Core::Proxmox::ProxmoxNodeStatus>& status,
                     const StorageResult& datastores);
HostCardData EsxiCard(const Core::Monitoring::EndpointPollResult<Core::Esxi::EsxiHostStats>& stats,
                      const Core::Monitoring::EndpointPollResult<QList<Core::Esxi::EsxiDatastoreSummary>>& datastores,
                      const Core::Monitoring::EndpointPollResult<QList<Core::Esxi::EsxiGuestSummary>>& guests);
HostCardData RdpCard(int32_t port, const QString& latencyText);

} // namespace Tollgard::App::Pages::DashboardCards
