#include "core/proxmox/ProxmoxNodeStatus.h"

#include "core/proxmox/ProxmoxDurations.h"
#include "core/proxmox/ProxmoxValueReaders.h"
#include "core/proxmox/ProxmoxWords.h"

#include <QHostAddress>

namespace Tollgard::Core::Proxmox {

ProxmoxNodeStatus MapNodeStatus(const QString& node, const ProxmoxStatusResponse& reply)
{
    const ProxmoxStatusRaw data = reply.Data.value_or(ProxmoxStatusRaw{});
    const QList<ParsedJsonValue> loads = data.LoadAverage.value_or(QList<ParsedJsonValue>{});
    const ProxmoxMemoryRaw memory = data.Memory.value_or(ProxmoxMemoryRaw{});
    const ProxmoxSwapRaw swap = data.Swap.value_or(ProxmoxSwapRaw{});

    ProxmoxNodeStatus status;
    status.NodeName = node;
    status.CpuUsageFraction = data.Cpu.value_or(0.0);
    status.MemoryUsedBytes = memory.Used.value_or(0);
    status.MemoryTotalBytes = memory.Total.value_or(0);
    status.Uptime = SecondsToDuration(data.Uptime.value_or(0));
    status.LoadAverage1m = ParseLoad(loads, 0);
    status.LoadAverage5m = ParseLoad(loads, 1);
    status.LoadAverage15m = ParseLoad(loads, 2);
    status.CpuCoreCount = data.CpuInfo ? data.CpuInfo->Cpus.value_or(0) : 0;
    status.SwapUsedBytes = swap.Used.value_or(0);
    status.SwapTotalBytes = swap.Total.value_or(0);
    status.PveVersion = data.PveVersion;
    status.IoWaitFraction = data.Wait;
    return status;
}

std::optional<QString> LocalClusterNode(const QList<ProxmoxClusterStatusEntryRaw>& entries)
{
    for (const ProxmoxClusterStatusEntryRaw& entry : entries) {
        if (entry.Type == ClusterNodeEntryType && ExtractOptionalBool(entry.Local).value_or(false) && entry.Name &&
            !entry.Name->isEmpty()) {
            return entry.Name;
        }
    }
    return std::nullopt;
}

std::optional<QString> ClusterNodeAtAddress(const QList<ProxmoxClusterStatusEntryRaw>& entries, const QString& host)
{
    const QHostAddress address(host);
    if (address.isNull()) {
        return std::nullopt;
    }
    std::optional<QString> found;
    for (const ProxmoxClusterStatusEntryRaw& entry : entries) {
        if (entry.Type == ClusterNodeEntryType && entry.Ip && entry.Name && !entry.Name->isEmpty() &&
            QHostAddress(*entry.Ip).isEqual(address)) {
            if (found) {
                return std::nullopt;
            }
            found = entry.Name;
        }
    }
    return found;
}

std::optional<QString> PreferredListedNode(const QList<ProxmoxNodeRaw>& nodes)
{
    for (const ProxmoxNodeRaw& node : nodes) {
        if (node.Status == NodeOnlineStatus) {
            return node.Node;
        }
    }
    if (nodes.isEmpty()) {
        return std::nullopt;
    }
    return nodes.first().Node;
}

} // namespace Tollgard::Core::Proxmox
