#include "core/proxmox/ProxmoxNodeStatus.h"

#include "core/proxmox/ProxmoxDurations.h"
#include "core/proxmox/ProxmoxValueReaders.h"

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

} // namespace Tollgard::Core::Proxmox
