#pragma once

#include "core/common/Failure.h"
#include "core/json/ParsedJsonValue.h"
#include "core/proxmox/ProxmoxWireRecords.h"

#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace Tollgard::Core::Proxmox {

using Json::CompactJsonText;
using Json::JsonKind;
using Json::ParsedJsonValue;
using Json::ParseJsonValue;
using Json::PrettyPrintJson;

enum class ProxmoxGuestType : int32_t {
    Qemu = 0, // virtual machine: VNC console, address from the guest agent
    Lxc = 1,  // container: terminal console, address from its interfaces
};

struct ProxmoxGuestDetail {
    int32_t VmId = 0;
    QString Name; // the id in decimal digits when the server gives no name
    bool IsRunning = false;
    ProxmoxGuestType Type = ProxmoxGuestType::Qemu;

    bool operator==(const ProxmoxGuestDetail&) const = default;
};

// The guests of one node: all virtual machines, then all containers, each in
// the server's order.
struct ProxmoxGuestSummary {
    int32_t TotalVms = 0;
    int32_t RunningVms = 0;
    int32_t TotalLxcs = 0;
    int32_t RunningLxcs = 0;
    QList<ProxmoxGuestDetail> Guests;

    bool operator==(const ProxmoxGuestSummary&) const = default;
};

struct ProxmoxGuestStatus {
    int32_t VmId = 0;
    QString Name;
    ProxmoxGuestType Type = ProxmoxGuestType::Qemu;
    bool IsRunning = false;
    std::chrono::milliseconds Uptime{0};
    double CpuUsageFraction = 0;
    int32_t CpuCoreCount = 0;
    int64_t MemoryUsedBytes = 0;
    int64_t MemoryTotalBytes = 0;
    int64_t SwapUsedBytes = 0;
    int64_t SwapTotalBytes = 0;
    int64_t DiskUsedBytes = 0;
    int64_t DiskTotalBytes = 0;
    std::optional<QString> IpAddress;
    // Why there is no address, in the guest's own words: what a virtual
    // machine's guest agent answered instead of its interfaces.
    std::optional<QString> IpFetchError;
    // Why there is no address when the request for it failed (a container's
    // interfaces), as the request met it.
    std::optional<Failure> IpFetchFailure;

    bool operator==(const ProxmoxGuestStatus&) const = default;
};

ProxmoxGuestDetail MapGuest(const ProxmoxGuestRaw& raw, ProxmoxGuestType type);

// The entries of a guest-list reply; an empty list when it has none.
QList<ProxmoxGuestRaw> MapGuestList(const ProxmoxGuestsResponse& reply);

ProxmoxGuestSummary BuildGuestSummary(const QList<ProxmoxGuestRaw>& vms, const QList<ProxmoxGuestRaw>& containers);

// A guest's status from its status reply, for the id and kind asked for,
// with its address or what the guest answered in its place.
ProxmoxGuestStatus BuildGuestStatus(const ProxmoxGuestStatusRaw& raw, int32_t vmId, ProxmoxGuestType type,
                                    const std::optional<QString>& ipAddress, const std::optional<QString>& agentAnswer);

// What an address reply gave: the address, or the reason the guest itself
// gave for having none.
struct GuestAddress {
    std::optional<QString> Address;
    std::optional<QString> Refusal;

    bool operator==(const GuestAddress&) const = default;
};

// A container's address: the first IPv4 address of its interfaces, prefix
// length removed, that is not 127.0.0.1.
std::optional<QString> ExtractLxcIp(const std::optional<QList<ProxmoxLxcInterfaceRaw>>& interfaces);

// A virtual machine's address from its guest agent: the first IPv4 address,
// outside the interface named lo, that is not 127.0.0.1.
std::optional<QString> ExtractQemuIp(const std::optional<ProxmoxQemuAgentNetworkResult>& result);

// The agent's address, or, when the agent answered with an error (it does not
// support the command, or it is not running), the agent's own description.
GuestAddress ReadQemuAgentAddress(const ProxmoxQemuAgentNetworkResponse& reply);

// The next free guest id; 0 when the reply holds no 32-bit integer.
int32_t ParseNextVmId(const ProxmoxNextIdResponse& reply);

} // namespace Tollgard::Core::Proxmox
