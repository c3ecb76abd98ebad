#include "core/proxmox/PbsService.h"

#include "core/async/WhenAll.h"
#include "core/monitoring/DemoAnswer.h"
#include "core/proxmox/ProxmoxDemoData.h"

#include <vector>

namespace Tollgard::Core::Proxmox {

using Endpoints::EndpointConfig;
using Monitoring::ConnectivityState;
using Monitoring::EndpointPollResult;

namespace {

const QString DatastorePath = QStringLiteral("api2/json/admin/datastore");

} // namespace

PollTask<QString> PbsService::ResolveNodeNameAsync(EndpointConfig endpoint, Async::CancellationToken)
{
    co_return EndpointPollResult<QString>::Success(endpoint, QString(ProxmoxWire::PbsNodeName),
                                                   QDateTime::currentDateTimeUtc(), std::nullopt);
}

PollTask<QList<ProxmoxStorageSummary>> PbsService::GetDatastoresAsync(EndpointConfig endpoint,
                                                                      Async::CancellationToken token)
{
    using Result = EndpointPollResult<QList<ProxmoxStorageSummary>>;
    if (endpoint.IsDemo) {
        co_return Monitoring::DemoAnswer(endpoint, ProxmoxDemoData::PbsDatastores());
    }
    const auto datastores = [](const PbsDatastoresResponse& reply) {
        return reply.Data.value_or(QList<PbsDatastoreRaw>());
    };
    const EndpointPollResult<QList<PbsDatastoreRaw>> list =
        co_await PollAsync<PbsDatastoresResponse>(endpoint, DatastorePath, datastores, token);
    if (list.State != ConnectivityState::Reachable) {
        co_return Result::CarryFailure(list);
    }

    using StatusResult = EndpointPollResult<std::optional<PbsDatastoreStatusRaw>>;
    std::vector<QCoro::Task<StatusResult>> requests;
    requests.reserve(list.Data.size());
    for (const auto& datastore : list.Data) {
        requests.push_back(PollAsync<PbsDatastoreStatusResponse>(
            endpoint, DatastorePath + QLatin1Char('/') + EscapeDataString(datastore.Store) + QStringLiteral("/status"),
            [](const PbsDatastoreStatusResponse& reply) { return reply.Data; }, token));
    }
    const std::vector<StatusResult> statuses = co_await Async::WhenAll(std::move(requests));

    QList<ProxmoxStorageSummary> summaries;
    const StatusResult* firstFailure = nullptr;
    qsizetype failures = 0;
    for (qsizetype i = 0; i < list.Data.size(); ++i) {
        const StatusResult& status = statuses[static_cast<std::size_t>(i)];
        if (status.State == ConnectivityState::Reachable && status.Data) {
            summaries.append(MapDatastore(list.Data[i], *status.Data));
        } else if (status.State != ConnectivityState::Reachable) {
            firstFailure = firstFailure ? firstFailure : &status;
            ++failures;
        }
    }
    // Datastores whose status could not be read are left out, but when none
    // could be read at all the usage is unknown, not empty.
    if (firstFailure && failures == list.Data.size()) {
        co_return Result::Failed(endpoint, list.PolledAt, firstFailure->Outcome.error());
    }
    co_return Result::Success(endpoint, std::move(summaries), list.PolledAt, list.Latency);
}

} // namespace Tollgard::Core::Proxmox
