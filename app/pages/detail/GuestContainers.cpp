#include "app/pages/detail/GuestContainers.h"

#include "app/pages/parts/rows/ProxmoxRows.h"
#include "core/async/WhenAll.h"

#include <vector>

namespace Tollgard::App::Pages::Detail::GuestContainers {

using Core::Docker::DockerContainerSummary;
using Core::Docker::GuestDockerConfig;
using Core::Monitoring::ConnectivityState;
using Core::Monitoring::EndpointPollResult;

namespace {

// Before the id of a guest the node's list does not name.
const QString GuestIdPrefixText = QStringLiteral("ID ");

} // namespace

QString GuestLabel(int32_t vmId, const std::optional<GuestLookup>& guests)
{
    if (guests && guests->contains(vmId)) {
        return ProxmoxRows::GuestLabel(guests->value(vmId));
    }
    return GuestIdPrefixText + QString::number(vmId);
}

QCoro::Task<std::optional<QList<HostRows::ContainerCardViewModel>>> PollAsync(
    Core::Docker::IGuestDockerConfigStore& configs, Core::Docker::IDockerSshService& docker, QUuid nodeId,
    std::optional<GuestLookup> guests, Core::Async::CancellationToken token)
{
    const auto all = co_await configs.GetAllAsync();
    QList<GuestDockerConfig> kept;
    for (const auto& config : all) {
        if (config.HostEndpointId == nodeId) {
            kept.append(config);
        }
    }
    if (kept.isEmpty()) {
        co_return std::nullopt;
    }
    std::vector<QCoro::Task<EndpointPollResult<QList<DockerContainerSummary>>>> requests;
    for (const auto& config : kept) {
        requests.push_back(docker.GetContainersAsync(config.ToEndpointConfig(), token));
    }
    auto together = Core::Async::WhenAll(std::move(requests));
    const auto results = co_await std::move(together);
    QList<HostRows::ContainerCardViewModel> cards;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const auto& result = results.at(static_cast<size_t>(i));
        if (result.State != ConnectivityState::Reachable) {
            continue;
        }
        const auto label = GuestLabel(kept.at(i).VmId, guests);
        const auto source = kept.at(i).ToEndpointConfig();
        for (const auto& summary : result.Data) {
            cards.append(HostRows::ContainerCardViewModel::From(summary, source, label));
        }
    }
    co_return cards;
}

} // namespace Tollgard::App::Pages::Detail::GuestContainers
