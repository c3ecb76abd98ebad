#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "core/host/HostPowerAction.h"
#include "core/proxmox/ProxmoxApiClientBase.h"
#include "core/proxmox/ProxmoxConsoleRecords.h"
#include "core/proxmox/ProxmoxGuests.h"
#include "core/proxmox/ProxmoxStorage.h"
#include "core/proxmox/ProxmoxWireRecords.h"

namespace Tollgard::Core::Proxmox {

// Every operation answers a demonstration endpoint without the network and
// turns every failure into a result; actions yield the started task's UPID.
class IProxmoxVeService : public virtual IProxmoxNodeReads {
public:
    using EndpointConfig = Endpoints::EndpointConfig;
    using CancellationToken = Async::CancellationToken;

    virtual PollTask<ProxmoxGuestSummary> GetGuestsAsync(EndpointConfig endpoint, CancellationToken token) = 0;
    virtual PollTask<QList<ProxmoxStorageSummary>> GetStorageAsync(EndpointConfig endpoint,
                                                                   CancellationToken token) = 0;
    virtual PollTask<ProxmoxGuestStatus> GetGuestStatusAsync(EndpointConfig endpoint, int32_t vmId,
                                                             ProxmoxGuestType type, CancellationToken token) = 0;
    // The configuration as indented JSON text.
    virtual PollTask<QString> GetGuestConfigAsync(EndpointConfig endpoint, int32_t vmId, ProxmoxGuestType type,
                                                  CancellationToken token) = 0;
    // Raises ArgumentOutOfRangeError for an action outside the enumeration.
    virtual PollTask<QString> PerformGuestActionAsync(EndpointConfig endpoint, int32_t vmId, ProxmoxGuestType type,
                                                      ProxmoxGuestAction action, CancellationToken token) = 0;
    virtual PollTask<ProxmoxVncTicket> GetVncTicketAsync(EndpointConfig endpoint, int32_t vmId,
                                                         CancellationToken token) = 0;
    virtual PollTask<ProxmoxTermProxyTicket> GetTermProxyTicketAsync(EndpointConfig endpoint, int32_t vmId,
                                                                     CancellationToken token) = 0;
    virtual PollTask<QList<QString>> GetClusterNodeNamesAsync(EndpointConfig endpoint, CancellationToken token) = 0;
    virtual PollTask<int32_t> GetNextVmIdAsync(EndpointConfig endpoint, CancellationToken token) = 0;
    virtual PollTask<QString> CloneGuestAsync(EndpointConfig endpoint, int32_t vmId, ProxmoxGuestType type,
                                              int32_t newId, QString name, bool full, CancellationToken token) = 0;
    virtual PollTask<QString> MigrateGuestAsync(EndpointConfig endpoint, int32_t vmId, ProxmoxGuestType type,
                                                QString targetNode, bool online, CancellationToken token) = 0;
    virtual PollTask<QString> DeleteGuestAsync(EndpointConfig endpoint, int32_t vmId, ProxmoxGuestType type,
                                               CancellationToken token) = 0;
    virtual PollTask<QString> PerformHostActionAsync(EndpointConfig endpoint, Host::HostPowerAction action,
                                                     CancellationToken token) = 0;
    // Where the task of an action stands, asked of the node in its UPID.
    virtual PollTask<ProxmoxTaskStatus> GetTaskStatusAsync(EndpointConfig endpoint, QString upid,
                                                           CancellationToken token) = 0;
};

class ProxmoxVeService : public ProxmoxApiClientBase, public IProxmoxVeService {
public:
    using ProxmoxApiClientBase::ProxmoxApiClientBase;

    PollTask<ProxmoxGuestSummary> GetGuestsAsync(EndpointConfig endpoint, CancellationToken token) override;
    PollTask<QList<ProxmoxStorageSummary>> GetStorageAsync(EndpointConfig endpoint, CancellationToken token) override;
    PollTask<ProxmoxGuestStatus> GetGuestStatusAsync(EndpointConfig endpoint, int32_t vmId, ProxmoxGuestType type,
                                                     CancellationToken token) override;
    PollTask<QString> GetGuestConfigAsync(EndpointConfig endpoint, int32_t vmId, ProxmoxGuestType type,
                                          CancellationToken token) override;
    PollTask<QString> PerformGuestActionAsync(EndpointConfig endpoint, int32_t vmId, ProxmoxGuestType type,
                                              ProxmoxGuestAction action, CancellationToken token) override;
    PollTask<ProxmoxVncTicket> GetVncTicketAsync(EndpointConfig endpoint, int32_t vmId,
                                                 CancellationToken token) override;
    PollTask<ProxmoxTermProxyTicket> GetTermProxyTicketAsync(EndpointConfig endpoint, int32_t vmId,
                                                             CancellationToken token) override;
    PollTask<QList<QString>> GetClusterNodeNamesAsync(EndpointConfig endpoint, CancellationToken token) override;
    PollTask<int32_t> GetNextVmIdAsync(EndpointConfig endpoint, CancellationToken token) override;
    PollTask<QString> CloneGuestAsync(EndpointConfig endpoint, int32_t vmId, ProxmoxGuestType type, int32_t newId,
                                      QString name, bool full, CancellationToken token) override;
    PollTask<QString> MigrateGuestAsync(EndpointConfig endpoint, int32_t vmId, ProxmoxGuestType type,
                                        QString targetNode, bool online, CancellationToken token) override;
    PollTask<QString> DeleteGuestAsync(EndpointConfig endpoint, int32_t vmId, ProxmoxGuestType type,
                                       CancellationToken token) override;
    PollTask<QString> PerformHostActionAsync(EndpointConfig endpoint, Host::HostPowerAction action,
                                             CancellationToken token) override;
    PollTask<ProxmoxTaskStatus> GetTaskStatusAsync(EndpointConfig endpoint, QString upid,
                                                   CancellationToken token) override;

    // The node the endpoint's address belongs to: the member the cluster
    // status marks as the one answering (a standalone server marks itself).
    // Where that cannot be read (an older server, a token without the right
    // to), the first online node of the node list, then its first entry; an
    // empty list is a failure. Reads of the same endpoint that start while a
    // resolution is under way (a poll's several reads) share it; the next
    // poll resolves anew.
    PollTask<QString> ResolveNodeNameAsync(EndpointConfig endpoint, CancellationToken token) override;

protected:
    QString BackupTaskTypeFilter() const override { return QString(ProxmoxWire::PveBackupTaskType); }
    QString AuthHeaderScheme() const override { return QStringLiteral("PVEAPIToken"); }
    QLatin1StringView AuthCookieName() const override { return ProxmoxWire::PveAuthCookie; }

private:
    struct NodeResolution;
    // The cluster status, and whether the server answered at all (a refusal
    // is an answer: the token may lack the right to read it).
    QCoro::Task<std::pair<Monitoring::EndpointPollResult<QList<ProxmoxClusterStatusEntryRaw>>, bool>>
    ReadClusterStatusAsync(EndpointConfig endpoint, CancellationToken token);
    PollTask<QList<ProxmoxNodeRaw>> ReadNodesAsync(EndpointConfig endpoint, CancellationToken token);
    PollTask<QString> ResolveOwnNodeAsync(EndpointConfig endpoint, CancellationToken token);
    // The node a host action may act on: only one positively identified as
    // the endpoint's (marked local in the cluster status, the one member at
    // the endpoint's address, or the only node there is). Never a guess: a
    // wrong node would be restarted or shut down.
    PollTask<QString> IdentifyOwnNodeAsync(EndpointConfig endpoint, CancellationToken token);
    void FinishResolution(const std::shared_ptr<NodeResolution>& resolution,
                          std::optional<Monitoring::EndpointPollResult<QString>> result);

    // The path of one guest: nodes/{node}/{qemu|lxc}/{vmid}.
    static QString GuestPath(const QString& node, ProxmoxGuestType type, int32_t vmId);
    // An action on the endpoint's node: a demonstration endpoint succeeds at
    // once; otherwise the node is resolved first and its failure passed on.
    PollTask<QString> NodeActionAsync(EndpointConfig endpoint, std::function<QString(const QString& node)> pathOnNode,
                                      CancellationToken token, QByteArray method = {}, FormFields form = {});
    template<class TTicket, class TResponse, class Build>
    PollTask<TTicket> ConsoleTicketAsync(EndpointConfig endpoint, int32_t vmId, QString resource, FormFields form,
                                         Build build, CancellationToken token);

    std::mutex m_resolutionsMutex;
    QList<std::shared_ptr<NodeResolution>> m_resolutions; // under way
};

} // namespace Tollgard::Core::Proxmox
