#pragma once

#include "core/proxmox/ProxmoxWireRecords.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace Tollgard::Core::Proxmox {

// The load of one node, from a Proxmox VE node or a Backup Server. Figures the
// reply lacks are 0, except the load averages and IO wait, which stay absent.
// Fractions are the server's figures, unscaled and unclamped.
struct ProxmoxNodeStatus {
    QString NodeName;
    double CpuUsageFraction = 0;
    int64_t MemoryUsedBytes = 0;
    int64_t MemoryTotalBytes = 0;
    std::chrono::milliseconds Uptime{0};
    std::optional<double> LoadAverage1m;
    std::optional<double> LoadAverage5m;
    std::optional<double> LoadAverage15m;
    int32_t CpuCoreCount = 0;
    int64_t SwapUsedBytes = 0;
    int64_t SwapTotalBytes = 0;
    std::optional<QString> PveVersion;
    std::optional<double> IoWaitFraction;

    bool operator==(const ProxmoxNodeStatus&) const = default;
};

// The status of the node asked for; the reply's own idea of its name is not read.
ProxmoxNodeStatus MapNodeStatus(const QString& node, const ProxmoxStatusResponse& reply);

// The member of the cluster status marked as the one that answered (a
// standalone server lists itself so); none when no member is marked.
std::optional<QString> LocalClusterNode(const QList<ProxmoxClusterStatusEntryRaw>& entries);

// The one member whose cluster address is `host` (an IP address, compared as
// an address); none when `host` is a name, or no member or more than one has it.
std::optional<QString> ClusterNodeAtAddress(const QList<ProxmoxClusterStatusEntryRaw>& entries, const QString& host);

// Where the cluster status cannot tell: the first node of the node list that
// is online, else its first entry; none for an empty list.
std::optional<QString> PreferredListedNode(const QList<ProxmoxNodeRaw>& nodes);

} // namespace Tollgard::Core::Proxmox
