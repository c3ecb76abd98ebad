#include "core/proxmox/ProxmoxVeService.h"

#include "core/async/EventLatch.h"
#include "core/async/WhenAll.h"
#include "core/monitoring/DemoAnswer.h"
#include "core/proxmox/ProxmoxDemoData.h"
#include "core/proxmox/ProxmoxLog.h"
#include "core/proxmox/ProxmoxValueReaders.h"
#include "core/proxmox/ProxmoxWords.h"

#include <QThread>
#include <QUrl>

namespace Tollgard::Core::Proxmox {

using Endpoints::EndpointConfig;
using Monitoring::ConnectivityState;
using Monitoring::EndpointPollResult;
namespace Demo = ProxmoxDemoData;
using Monitoring::DemoAnswer;

namespace {

const QString NodesPath = QStringLiteral("api2/json/nodes");
const QString ClusterStatusPath = QStringLiteral("api2/json/cluster/status");

QDateTime Now() { return QDateTime::currentDateTimeUtc(); }

QString KindSegment(ProxmoxGuestType type)
{
    return type == ProxmoxGuestType::Qemu ? QStringLiteral("qemu") : QStringLiteral("lxc");
}

QString ActionWord(ProxmoxGuestAction action)
{
    switch (action) {
    case ProxmoxGuestAction::Start:
        return QStringLiteral("start");
    case ProxmoxGuestAction::Shutdown:
        return QStringLiteral("shutdown");
    case ProxmoxGuestAction::Stop:
        return QStringLiteral("stop");
    case ProxmoxGuestAction::Reboot:
        return QStringLiteral("reboot");
    }
    throw ArgumentOutOfRangeError(
        FailureKind::InvalidInput,
        QStringLiteral("action: %1 is not a guest action.").arg(static_cast<int32_t>(action)));
}

bool HasText(const std::optional<QString>& text) { return text && !text->isEmpty(); }

} // namespace

QString ProxmoxVeService::GuestPath(const QString& node, ProxmoxGuestType type, int32_t vmId)
{
    return NodePath(node) + QLatin1Char('/') + KindSegment(type) + QLatin1Char('/') + QString::number(vmId);
}

// One resolution under way, and the reads waiting for it. Touched only on
// the thread that started it.
struct ProxmoxVeService::NodeResolution {
    const QThread* Thread = nullptr;
    EndpointConfig Endpoint;
    // Set when the resolving read ended with a result (not with its caller's
    // cancel or an error).
    std::optional<EndpointPollResult<QString>> Result;
    QList<Async::EventLatch*> Waiting;
};

PollTask<QString> ProxmoxVeService::ResolveNodeNameAsync(EndpointConfig endpoint, CancellationToken token)
{
    std::shared_ptr<NodeResolution> resolution;
    bool joined = false;
    {
        const QThread* thread = QThread::currentThread();
        std::lock_guard guard(m_resolutionsMutex);
        for (const auto& underWay : std::as_const(m_resolutions)) {
            if (underWay->Thread == thread && underWay->Endpoint == endpoint) {
                resolution = underWay;
                joined = true;
                break;
            }
        }
        if (!joined) {
            resolution = std::make_shared<NodeResolution>();
            resolution->Thread = thread;
            resolution->Endpoint = endpoint;
            m_resolutions.append(resolution);
        }
    }

    if (joined) {
        Async::EventLatch latch;
        resolution->Waiting.append(&latch);
        const int woken = co_await latch.WaitAsync(token);
        resolution->Waiting.removeOne(&latch);
        if (woken == Async::EventLatch::Canceled) {
            throw Async::OperationCanceledError();
        }
        if (resolution->Result) {
            EndpointPollResult<QString> shared = *resolution->Result;
            co_return shared;
        }
        // The read that resolved was canceled by its own caller: this one
        // resolves for itself (and for whoever joins it).
        co_return co_await ResolveNodeNameAsync(std::move(endpoint), std::move(token));
    }

    EndpointPollResult<QString> result;
    try {
        result = co_await ResolveOwnNodeAsync(endpoint, token);
    } catch (...) {
        FinishResolution(resolution, std::nullopt);
        throw;
    }
    FinishResolution(resolution, result);
    co_return result;
}

void ProxmoxVeService::FinishResolution(const std::shared_ptr<NodeResolution>& resolution,
                                        std::optional<EndpointPollResult<QString>> result)
{
    {
        std::lock_guard guard(m_resolutionsMutex);
        m_resolutions.removeOne(resolution);
    }
    resolution->Result = std::move(result);
    for (Async::EventLatch* waiting : std::as_const(resolution->Waiting)) {
        waiting->Fire(0);
    }
}

QCoro::Task<std::pair<EndpointPollResult<QList<ProxmoxClusterStatusEntryRaw>>, bool>>
ProxmoxVeService::ReadClusterStatusAsync(EndpointConfig endpoint, CancellationToken token)
{
    const auto entries = [](const ProxmoxClusterStatusResponse& reply) {
        return reply.Data.value_or(QList<ProxmoxClusterStatusEntryRaw>());
    };
    QString clusterPath = ClusterStatusPath;
    co_return co_await PollAnsweredAsync<ProxmoxClusterStatusResponse>(std::move(endpoint), std::move(clusterPath),
                                                                       entries, token);
}

PollTask<QList<ProxmoxNodeRaw>> ProxmoxVeService::ReadNodesAsync(EndpointConfig endpoint, CancellationToken token)
{
    const auto nodeList = [](const ProxmoxNodesResponse& reply) {
        return reply.Data.value_or(QList<ProxmoxNodeRaw>());
    };
    co_return co_await PollAsync<ProxmoxNodesResponse>(std::move(endpoint), NodesPath, nodeList, token);
}

PollTask<QString> ProxmoxVeService::ResolveOwnNodeAsync(EndpointConfig endpoint, CancellationToken token)
{
    using Result = EndpointPollResult<QString>;
    const auto [cluster, answered] = co_await ReadClusterStatusAsync(endpoint, token);
    if (cluster.State == ConnectivityState::Reachable) {
        if (const std::optional<QString> local = LocalClusterNode(cluster.Data)) {
            qCDebug(proxmoxLog).noquote() << endpoint.Id.toString(QUuid::WithoutBraces) << "answers as node" << *local;
            co_return Result::Success(endpoint, *local, cluster.PolledAt, std::nullopt);
        }
    } else if (!answered) {
        // Not reached at all: the node list would not be either.
        co_return Result::CarryFailure(cluster);
    }

    // The cluster status is refused (a token without the right to read it),
    // unknown (an older server) or marks no member.
    qCDebug(proxmoxLog).noquote() << endpoint.Id.toString(QUuid::WithoutBraces)
                                  << "names no local node; taking one from the node list";
    const EndpointPollResult<QList<ProxmoxNodeRaw>> nodes = co_await ReadNodesAsync(endpoint, token);
    if (nodes.State != ConnectivityState::Reachable) {
        co_return Result::CarryFailure(nodes);
    }
    const std::optional<QString> preferred = PreferredListedNode(nodes.Data);
    if (!preferred) {
        co_return Result::Failed(
            endpoint, nodes.PolledAt,
            Failure(FailureKind::ProtocolError, ProxmoxTexts::NoNode(), UserText::Reason("proxmox.reply.noNode")));
    }
    co_return Result::Success(endpoint, *preferred, nodes.PolledAt, std::nullopt);
}

PollTask<QString> ProxmoxVeService::IdentifyOwnNodeAsync(EndpointConfig endpoint, CancellationToken token)
{
    using Result = EndpointPollResult<QString>;
    const auto [cluster, answered] = co_await ReadClusterStatusAsync(endpoint, token);
    if (!answered) {
        co_return Result::CarryFailure(cluster);
    }
    if (cluster.State == ConnectivityState::Reachable) {
        std::optional<QString> node = LocalClusterNode(cluster.Data);
        if (!node) {
            node = ClusterNodeAtAddress(cluster.Data, QUrl(endpoint.Url).host());
        }
        if (node) {
            co_return Result::Success(endpoint, *node, cluster.PolledAt, std::nullopt);
        }
    }
    const EndpointPollResult<QList<ProxmoxNodeRaw>> nodes = co_await ReadNodesAsync(endpoint, token);
    if (nodes.State != ConnectivityState::Reachable) {
        co_return Result::CarryFailure(nodes);
    }
    if (nodes.Data.size() == 1 && !nodes.Data.first().Node.isEmpty()) {
        co_return Result::Success(endpoint, nodes.Data.first().Node, nodes.PolledAt, std::nullopt);
    }
    qCInfo(proxmoxLog).noquote() << endpoint.Id.toString(QUuid::WithoutBraces)
                                 << "host action refused: the node of the address is not known";
    co_return Result::Failed(endpoint, nodes.PolledAt,
                             Failure(FailureKind::AccessDenied, ProxmoxTexts::NodeNotIdentified()));
}

PollTask<ProxmoxGuestSummary> ProxmoxVeService::GetGuestsAsync(EndpointConfig endpoint, CancellationToken token)
{
    using Result = EndpointPollResult<ProxmoxGuestSummary>;
    if (endpoint.IsDemo) {
        co_return DemoAnswer(endpoint, Demo::ProxmoxVeGuests());
    }
    auto [node, step] = co_await NodeStepAsync(endpoint, token);
    if (!node) {
        co_return Result::CarryFailure(step);
    }
    using ListResult = EndpointPollResult<QList<ProxmoxGuestRaw>>;
    std::vector<QCoro::Task<ListResult>> lists;
    lists.push_back(
        PollAsync<ProxmoxGuestsResponse>(endpoint, NodePath(*node) + QStringLiteral("/qemu"), &MapGuestList, token));
    lists.push_back(
        PollAsync<ProxmoxGuestsResponse>(endpoint, NodePath(*node) + QStringLiteral("/lxc"), &MapGuestList, token));
    const std::vector<ListResult> results = co_await Async::WhenAll(std::move(lists));
    for (const ListResult& list : results) {
        if (list.State != ConnectivityState::Reachable) {
            co_return Result::CarryFailure(list);
        }
    }
    co_return Result::Success(endpoint, BuildGuestSummary(results[0].Data, results[1].Data), results[0].PolledAt,
                              results[0].Latency);
}

PollTask<QList<ProxmoxStorageSummary>> ProxmoxVeService::GetStorageAsync(EndpointConfig endpoint,
                                                                         CancellationToken token)
{
    using Result = EndpointPollResult<QList<ProxmoxStorageSummary>>;
    if (endpoint.IsDemo) {
        co_return DemoAnswer(endpoint, Demo::ProxmoxVeStorage());
    }
    auto [node, step] = co_await NodeStepAsync(endpoint, token);
    if (!node) {
        co_return Result::CarryFailure(step);
    }
    QString path = NodePath(*node) + QStringLiteral("/storage");
    co_return co_await PollAsync<ProxmoxStorageResponse>(endpoint, std::move(path), &MapStorages, token);
}

PollTask<ProxmoxGuestStatus> ProxmoxVeService::GetGuestStatusAsync(EndpointConfig endpoint, int32_t vmId,
                                                                   ProxmoxGuestType type, CancellationToken token)
{
    using Result = EndpointPollResult<ProxmoxGuestStatus>;
    if (endpoint.IsDemo) {
        co_return DemoAnswer(endpoint, Demo::ProxmoxVeGuestStatus(vmId, type));
    }
    auto [node, step] = co_await NodeStepAsync(endpoint, token);
    if (!node) {
        co_return Result::CarryFailure(step);
    }
    const QString guest = GuestPath(*node, type, vmId);
    // Both requests are in flight together; the address is a bonus.
    auto statusTask = PollAsync<ProxmoxGuestStatusResponse>(
        endpoint, guest + QStringLiteral("/status/current"),
        [](const ProxmoxGuestStatusResponse& reply) {
            if (!reply.Data) {
                throw MissingDataError(FailureKind::ProtocolError, ProxmoxTexts::NoGuestStatus(),
                                       UserText::Reason("proxmox.reply.noGuestStatus"));
            }
            return *reply.Data;
        },
        token);
    auto addressTask =
        type == ProxmoxGuestType::Lxc
            ? ReadAsync<ProxmoxLxcInterfacesResponse>(
                  endpoint, guest + QStringLiteral("/interfaces"),
                  [](const ProxmoxLxcInterfacesResponse& reply) {
                      return GuestAddress{ExtractLxcIp(reply.Data), std::nullopt};
                  },
                  token)
            : ReadAsync<ProxmoxQemuAgentNetworkResponse>(
                  endpoint, guest + QStringLiteral("/agent/network-get-interfaces"), &ReadQemuAgentAddress, token);
    const auto [status, address] = co_await Async::WhenAll(std::move(statusTask), std::move(addressTask));
    if (status.State != ConnectivityState::Reachable) {
        co_return Result::CarryFailure(status);
    }
    // A container says why its interfaces could not be read; a virtual
    // machine only what its guest agent answered in their place (a failed
    // agent request is common and says nothing the user can act on).
    const GuestAddress found = address.value_or(GuestAddress{});
    ProxmoxGuestStatus guestStatus = BuildGuestStatus(status.Data, vmId, type, found.Address, found.Refusal);
    if (!address && type == ProxmoxGuestType::Lxc) {
        guestStatus.IpFetchFailure = address.error();
    }
    co_return Result::Success(endpoint, std::move(guestStatus), status.PolledAt, status.Latency);
}

PollTask<QString> ProxmoxVeService::GetGuestConfigAsync(EndpointConfig endpoint, int32_t vmId, ProxmoxGuestType type,
                                                        CancellationToken token)
{
    using Result = EndpointPollResult<QString>;
    if (endpoint.IsDemo) {
        co_return DemoAnswer(endpoint, Demo::ProxmoxVeGuestConfig(vmId, type));
    }
    auto [node, step] = co_await NodeStepAsync(endpoint, token);
    if (!node) {
        co_return Result::CarryFailure(step);
    }
    // A reply without data has nothing to show: a failure that says so.
    const auto configText = [](const ProxmoxGuestConfigResponse& reply) {
        if (reply.Data.Kind == JsonKind::Undefined || reply.Data.Kind == JsonKind::Null) {
            throw MissingDataError(FailureKind::ProtocolError, ProxmoxTexts::NoGuestConfig(),
                                   UserText::Reason("proxmox.reply.noGuestConfig"));
        }
        return PrettyPrintJson(reply.Data);
    };
    QString path = GuestPath(*node, type, vmId) + QStringLiteral("/config");
    co_return co_await PollAsync<ProxmoxGuestConfigResponse>(endpoint, std::move(path), configText, token);
}

PollTask<QString> ProxmoxVeService::NodeActionAsync(EndpointConfig endpoint,
                                                    std::function<QString(const QString& node)> pathOnNode,
                                                    CancellationToken token, QByteArray method, FormFields form)
{
    if (endpoint.IsDemo) {
        co_return DemoAnswer(endpoint, QString());
    }
    auto [node, step] = co_await NodeStepAsync(endpoint, token);
    if (!node) {
        co_return EndpointPollResult<QString>::CarryFailure(step);
    }
    const QString path = pathOnNode(*node);
    co_return co_await PostActionAsync(endpoint, path, token, std::move(method), std::move(form));
}

PollTask<QString> ProxmoxVeService::PerformGuestActionAsync(EndpointConfig endpoint, int32_t vmId,
                                                            ProxmoxGuestType type, ProxmoxGuestAction action,
                                                            CancellationToken token)
{
    std::function<QString(const QString&)> path = [type, vmId, action](const QString& node) {
        return GuestPath(node, type, vmId) + QStringLiteral("/status/") + ActionWord(action);
    };
    return NodeActionAsync(std::move(endpoint), std::move(path), std::move(token));
}

PollTask<QString> ProxmoxVeService::PerformHostActionAsync(EndpointConfig endpoint, Host::HostPowerAction action,
                                                           CancellationToken token)
{
    const QString command =
        action == Host::HostPowerAction::Restart ? QStringLiteral("reboot") : QStringLiteral("shutdown");
    FormFields form{{QStringLiteral("command"), command}};
    if (endpoint.IsDemo) {
        co_return DemoAnswer(endpoint, QString());
    }
    const EndpointPollResult<QString> node = co_await IdentifyOwnNodeAsync(endpoint, token);
    if (node.State != ConnectivityState::Reachable) {
        co_return node;
    }
    QString path = NodePath(node.Data) + QStringLiteral("/status");
    co_return co_await PostActionAsync(endpoint, std::move(path), token, QByteArray(), std::move(form));
}

PollTask<ProxmoxTaskStatus> ProxmoxVeService::GetTaskStatusAsync(EndpointConfig endpoint, QString upid,
                                                                 CancellationToken token)
{
    using Result = EndpointPollResult<ProxmoxTaskStatus>;
    if (endpoint.IsDemo) {
        co_return DemoAnswer(endpoint, ProxmoxTaskStatus{false, QString(TaskSuccessWord)});
    }
    std::optional<QString> path = TaskPath(upid, QStringLiteral("/status"));
    if (!path) {
        co_return Result::Failed(endpoint, QDateTime::currentDateTimeUtc(),
                                 Failure(FailureKind::InvalidInput, UserText::Of("proxmox.notAUpid")));
    }
    co_return co_await PollAsync<ProxmoxTaskStatusResponse>(endpoint, std::move(*path), &MapTaskStatus, token);
}

PollTask<QString> ProxmoxVeService::MigrateGuestAsync(EndpointConfig endpoint, int32_t vmId, ProxmoxGuestType type,
                                                      QString targetNode, bool online, CancellationToken token)
{
    FormFields form{{QStringLiteral("target"), targetNode}};
    // Containers have no live migration: the API takes no online flag for them.
    if (type == ProxmoxGuestType::Qemu) {
        form.append({QStringLiteral("online"), online ? QStringLiteral("1") : QStringLiteral("0")});
    }
    std::function<QString(const QString&)> path = [type, vmId](const QString& node) {
        return GuestPath(node, type, vmId) + QStringLiteral("/migrate");
    };
    return NodeActionAsync(std::move(endpoint), std::move(path), std::move(token), QByteArray(), std::move(form));
}

PollTask<QString> ProxmoxVeService::CloneGuestAsync(EndpointConfig endpoint, int32_t vmId, ProxmoxGuestType type,
                                                    int32_t newId, QString name, bool full, CancellationToken token)
{
    // A container clone names its copy by host name; the API refuses "name" there.
    const QString nameKey = type == ProxmoxGuestType::Qemu ? QStringLiteral("name") : QStringLiteral("hostname");
    FormFields form{{QStringLiteral("newid"), QString::number(newId)},
                    {nameKey, name},
                    {QStringLiteral("full"), full ? QStringLiteral("1") : QStringLiteral("0")}};
    std::function<QString(const QString&)> path = [type, vmId](const QString& node) {
        return GuestPath(node, type, vmId) + QStringLiteral("/clone");
    };
    return NodeActionAsync(std::move(endpoint), std::move(path), std::move(token), QByteArray(), std::move(form));
}

PollTask<QString> ProxmoxVeService::DeleteGuestAsync(EndpointConfig endpoint, int32_t vmId, ProxmoxGuestType type,
                                                     CancellationToken token)
{
    std::function<QString(const QString&)> path = [type, vmId](const QString& node) {
        return GuestPath(node, type, vmId) + QStringLiteral("?purge=1");
    };
    return NodeActionAsync(std::move(endpoint), std::move(path), std::move(token), QByteArrayLiteral("DELETE"));
}

PollTask<QList<QString>> ProxmoxVeService::GetClusterNodeNamesAsync(EndpointConfig endpoint, CancellationToken token)
{
    if (endpoint.IsDemo) {
        co_return DemoAnswer(endpoint, QList<QString>{QString::fromLatin1(Demo::ProxmoxVeDemoNodeName)});
    }
    const auto nodeNames = [](const ProxmoxNodesResponse& reply) {
        QList<QString> names;
        for (const auto& node : reply.Data.value_or(QList<ProxmoxNodeRaw>())) {
            names.append(node.Node);
        }
        return names;
    };
    co_return co_await PollAsync<ProxmoxNodesResponse>(endpoint, NodesPath, nodeNames, token);
}

PollTask<int32_t> ProxmoxVeService::GetNextVmIdAsync(EndpointConfig endpoint, CancellationToken token)
{
    if (endpoint.IsDemo) {
        co_return DemoAnswer(endpoint, int32_t{100});
    }
    QString path = QStringLiteral("api2/json/cluster/nextid");
    co_return co_await PollAsync<ProxmoxNextIdResponse>(endpoint, std::move(path), &ParseNextVmId, token);
}

template<class TTicket, class TResponse, class Build>
PollTask<TTicket> ProxmoxVeService::ConsoleTicketAsync(EndpointConfig endpoint, int32_t vmId, QString resource,
                                                       FormFields form, Build build, CancellationToken token)
{
    using Result = EndpointPollResult<TTicket>;
    if (endpoint.IsDemo) {
        co_return Result::Failed(endpoint, Now(),
                                 Failure(FailureKind::InvalidInput, UserText::Of("proxmox.noDemoConsole")));
    }
    auto [node, step] = co_await NodeStepAsync(endpoint, token);
    if (!node) {
        co_return Result::CarryFailure(step);
    }
    // The proxy is asked before the login ticket is fetched.
    const auto data = [](const TResponse& reply) { return reply.Data; };
    QString path = NodePath(*node) + resource;
    const auto proxy = co_await PostForJsonAsync<TResponse>(endpoint, std::move(path), data, token, std::move(form));
    if (proxy.State != ConnectivityState::Reachable) {
        co_return Result::CarryFailure(proxy);
    }
    // A reply without a ticket opens no console: a failure, not an empty success.
    const std::optional<TTicket> partial = proxy.Data ? build(*node, vmId, *proxy.Data) : std::nullopt;
    if (!partial) {
        co_return Result::Failed(endpoint, proxy.PolledAt,
                                 Failure(FailureKind::ProtocolError, ProxmoxTexts::NoConsoleTicket(),
                                         UserText::Reason("proxmox.reply.noConsoleTicket")));
    }
    const auto login = co_await GetPveAuthCookieAsync(endpoint, token);
    if (!login) {
        co_return Result::Failed(endpoint, Now(), login.error());
    }
    if (partial->Port < 1) {
        constexpr bool vnc = std::is_same_v<TTicket, ProxmoxVncTicket>;
        co_return Result::Failed(endpoint, Now(),
                                 Failure(FailureKind::ProtocolError,
                                         vnc ? ProxmoxTexts::InvalidVncPort() : ProxmoxTexts::InvalidTermProxyPort(),
                                         vnc ? UserText::Reason("proxmox.reply.invalidVncPort")
                                             : UserText::Reason("proxmox.reply.invalidTermProxyPort")));
    }
    TTicket ticket = *partial;
    ticket.PveAuthCookie = *login;
    co_return Result::Success(endpoint, std::move(ticket), Now(), std::nullopt);
}

PollTask<ProxmoxVncTicket> ProxmoxVeService::GetVncTicketAsync(EndpointConfig endpoint, int32_t vmId,
                                                               CancellationToken token)
{
    // The proxy must be reachable over the WebSocket, not only as plain VNC.
    FormFields form{{QStringLiteral("websocket"), QStringLiteral("1")}};
    const auto build = [](const QString& node, int32_t id,
                          const ProxmoxVncProxyRaw& raw) -> std::optional<ProxmoxVncTicket> {
        if (!HasText(raw.Ticket)) {
            return std::nullopt;
        }
        return ProxmoxVncTicket{node, id, ReadConsolePort(raw.Port).value_or(0), *raw.Ticket, QString()};
    };
    QString resource = QStringLiteral("/qemu/%1/vncproxy").arg(vmId);
    co_return co_await ConsoleTicketAsync<ProxmoxVncTicket, ProxmoxVncProxyResponse>(
        endpoint, vmId, std::move(resource), std::move(form), build, token);
}

PollTask<ProxmoxTermProxyTicket> ProxmoxVeService::GetTermProxyTicketAsync(EndpointConfig endpoint, int32_t vmId,
                                                                           CancellationToken token)
{
    const auto build = [](const QString& node, int32_t id,
                          const ProxmoxTermProxyRaw& raw) -> std::optional<ProxmoxTermProxyTicket> {
        if (!HasText(raw.Ticket) || !HasText(raw.User)) {
            return std::nullopt;
        }
        return ProxmoxTermProxyTicket{node,        id,        ReadConsolePort(raw.Port).value_or(0),
                                      *raw.Ticket, *raw.User, QString()};
    };
    QString resource = QStringLiteral("/lxc/%1/termproxy").arg(vmId);
    co_return co_await ConsoleTicketAsync<ProxmoxTermProxyTicket, ProxmoxTermProxyResponse>(
        endpoint, vmId, std::move(resource), FormFields(), build, token);
}

} // namespace Tollgard::Core::Proxmox
