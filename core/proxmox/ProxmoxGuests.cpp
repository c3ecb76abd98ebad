#include "core/proxmox/ProxmoxGuests.h"

#include "core/proxmox/ProxmoxDurations.h"
#include "core/proxmox/ProxmoxTexts.h"
#include "core/proxmox/ProxmoxValueReaders.h"
#include "core/proxmox/ProxmoxWords.h"

namespace Tollgard::Core::Proxmox {

namespace {

const QLatin1String LoopbackAddress("127.0.0.1");
const QLatin1String LoopbackInterface("lo");
const QLatin1String Ipv4Family("ipv4");

bool IsRunningStatus(const std::optional<QString>& status) { return status && *status == GuestRunningStatus; }

QString NameOrId(const std::optional<QString>& name, int32_t vmId)
{
    if (name && !name->trimmed().isEmpty()) {
        return *name;
    }
    return QString::number(vmId);
}

bool IsUsableAddress(const std::optional<QString>& address)
{
    return address && !address->isEmpty() && *address != LoopbackAddress;
}

} // namespace

ProxmoxGuestDetail MapGuest(const ProxmoxGuestRaw& raw, ProxmoxGuestType type)
{
    return ProxmoxGuestDetail{raw.VmId, NameOrId(raw.Name, raw.VmId), IsRunningStatus(raw.Status), type};
}

QList<ProxmoxGuestRaw> MapGuestList(const ProxmoxGuestsResponse& reply)
{
    return reply.Data.value_or(QList<ProxmoxGuestRaw>{});
}

ProxmoxGuestSummary BuildGuestSummary(const QList<ProxmoxGuestRaw>& vms, const QList<ProxmoxGuestRaw>& containers)
{
    ProxmoxGuestSummary summary;
    summary.Guests.reserve(vms.size() + containers.size());
    const auto add = [&summary](const QList<ProxmoxGuestRaw>& list, ProxmoxGuestType type, int32_t& total,
                                int32_t& running) {
        for (const ProxmoxGuestRaw& raw : list) {
            const ProxmoxGuestDetail& detail = summary.Guests.emplaceBack(MapGuest(raw, type));
            ++total;
            running += detail.IsRunning ? 1 : 0;
        }
    };
    add(vms, ProxmoxGuestType::Qemu, summary.TotalVms, summary.RunningVms);
    add(containers, ProxmoxGuestType::Lxc, summary.TotalLxcs, summary.RunningLxcs);
    return summary;
}

ProxmoxGuestStatus BuildGuestStatus(const ProxmoxGuestStatusRaw& raw, int32_t vmId, ProxmoxGuestType type,
                                    const std::optional<QString>& ipAddress, const std::optional<QString>& agentAnswer)
{
    ProxmoxGuestStatus status;
    status.VmId = vmId;
    status.Name = NameOrId(raw.Name, vmId);
    status.Type = type;
    status.IsRunning = IsRunningStatus(raw.Status);
    status.Uptime = SecondsToDuration(raw.Uptime.value_or(0));
    status.CpuUsageFraction = raw.Cpu.value_or(0.0);
    status.CpuCoreCount = raw.Cpus.value_or(0);
    status.MemoryUsedBytes = raw.Mem.value_or(0);
    status.MemoryTotalBytes = raw.MaxMem.value_or(0);
    status.SwapUsedBytes = raw.Swap.value_or(0);
    status.SwapTotalBytes = raw.MaxSwap.value_or(0);
    status.DiskUsedBytes = raw.Disk.value_or(0);
    status.DiskTotalBytes = raw.MaxDisk.value_or(0);
    status.IpAddress = ipAddress;
    status.IpFetchError = agentAnswer;
    return status;
}

std::optional<QString> ExtractLxcIp(const std::optional<QList<ProxmoxLxcInterfaceRaw>>& interfaces)
{
    if (!interfaces) {
        return std::nullopt;
    }
    for (const ProxmoxLxcInterfaceRaw& nic : *interfaces) {
        if (!nic.Inet) {
            continue;
        }
        const std::optional<QString> address = nic.Inet->section(QLatin1Char('/'), 0, 0);
        if (IsUsableAddress(address)) {
            return address;
        }
    }
    return std::nullopt;
}

std::optional<QString> ExtractQemuIp(const std::optional<ProxmoxQemuAgentNetworkResult>& result)
{
    if (!result || !result->Result) {
        return std::nullopt;
    }
    for (const ProxmoxQemuAgentInterfaceRaw& nic : *result->Result) {
        if (nic.Name && nic.Name->compare(LoopbackInterface, Qt::CaseInsensitive) == 0) {
            continue;
        }
        if (!nic.IpAddresses) {
            continue;
        }
        for (const ProxmoxQemuAgentIpAddressRaw& address : *nic.IpAddresses) {
            const bool ipv4 =
                address.IpAddressType && address.IpAddressType->compare(Ipv4Family, Qt::CaseInsensitive) == 0;
            if (ipv4 && IsUsableAddress(address.IpAddress)) {
                return address.IpAddress;
            }
        }
    }
    return std::nullopt;
}

GuestAddress ReadQemuAgentAddress(const ProxmoxQemuAgentNetworkResponse& reply)
{
    if (reply.Data && reply.Data->Error) {
        const ProxmoxQemuAgentErrorRaw& error = *reply.Data->Error;
        const auto said = [](const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); };
        return GuestAddress{std::nullopt, said(error.Desc)    ? *error.Desc
                                          : said(error.Class) ? *error.Class
                                                              : ProxmoxTexts::GuestAgentRefused()};
    }
    return GuestAddress{ExtractQemuIp(reply.Data), std::nullopt};
}

int32_t ParseNextVmId(const ProxmoxNextIdResponse& reply)
{
    if (!reply.Data) {
        return 0;
    }
    return ParseInt32Text(*reply.Data).value_or(0);
}

} // namespace Tollgard::Core::Proxmox
