#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// What the ESXi host commands read from a host: its load, datastores, virtual
// machines, networking and one machine's hardware. Absent figures are 0.
namespace Tollgard::Core::Esxi {

struct EsxiHostStats {
    double CpuUsageMhz = 0;
    // Per-core clock times cores.
    double CpuTotalMhz = 0;
    std::int64_t MemoryUsedBytes = 0;
    std::int64_t MemoryTotalBytes = 0;
    std::int64_t UptimeSeconds = 0;
    std::optional<QString> CpuModel;
    std::int32_t CpuCoreCount = 0;

    bool operator==(const EsxiHostStats&) const = default;
};

struct EsxiDatastoreSummary {
    QString Name;
    // Capacity minus free space, never below 0.
    std::int64_t UsedBytes = 0;
    std::int64_t TotalBytes = 0;

    bool operator==(const EsxiDatastoreSummary&) const = default;
};

struct EsxiGuestSummary {
    std::int32_t VmId = 0;
    QString Name;
    // The host's own word ("poweredOn", "poweredOff", "suspended").
    QString PowerState;
    double CpuUsageMhz = 0;
    std::int64_t MemoryUsedMb = 0;
    std::int64_t MemoryConfiguredMb = 0;
    std::int64_t UptimeSeconds = 0;
    std::int32_t NumCpu = 0;

    bool operator==(const EsxiGuestSummary&) const = default;
};

struct EsxiNicSummary {
    QString Name;
    QString Driver;
    bool LinkUp = false;
    std::int32_t SpeedMbit = 0;
    std::optional<QString> Duplex;
    QString MacAddress;

    bool operator==(const EsxiNicSummary&) const = default;
};

struct EsxiVSwitchSummary {
    QString Name;
    std::int32_t Mtu = 0;
    QList<QString> Uplinks;
    QList<QString> PortGroups;

    bool operator==(const EsxiVSwitchSummary&) const = default;
};

struct EsxiPortGroupSummary {
    QString Name;
    QString VSwitchName;
    std::int32_t VlanId = 0;

    bool operator==(const EsxiPortGroupSummary&) const = default;
};

struct EsxiVmkernelAdapterSummary {
    QString Name;
    QString MacAddress;
    std::optional<QString> VSwitchName;
    std::optional<QString> PortGroupName;
    std::optional<QString> IpAddress;

    bool operator==(const EsxiVmkernelAdapterSummary&) const = default;
};

struct EsxiNetworkingSummary {
    QList<EsxiNicSummary> Nics;
    QList<EsxiVSwitchSummary> VSwitches;
    QList<EsxiPortGroupSummary> PortGroups;
    QList<EsxiVmkernelAdapterSummary> VmkernelAdapters;

    bool operator==(const EsxiNetworkingSummary&) const = default;
};

struct EsxiVmDiskSummary {
    QString Label;
    std::int64_t CapacityBytes = 0;
    std::optional<QString> DatastorePath;

    bool operator==(const EsxiVmDiskSummary&) const = default;
};

struct EsxiVmNetworkAdapterSummary {
    QString Label;
    QString PortGroup;
    QString MacAddress;
    bool Connected = false;

    bool operator==(const EsxiVmNetworkAdapterSummary&) const = default;
};

struct EsxiVmCdromSummary {
    QString Label;
    std::optional<QString> IsoPath;
    bool Connected = false;

    bool operator==(const EsxiVmCdromSummary&) const = default;
};

struct EsxiVmHardwareSummary {
    std::optional<QString> GuestFullName;
    std::optional<QString> VmxVersion;
    std::optional<QString> ToolsVersion;
    std::optional<QString> ToolsInstallType;
    std::optional<QString> Notes;
    std::optional<QString> VmPathName;
    std::int32_t NumCpu = 0;
    std::int32_t MemoryMb = 0;
    std::int32_t VideoMemoryKB = 0;
    QList<EsxiVmDiskSummary> Disks;
    QList<EsxiVmNetworkAdapterSummary> NetworkAdapters;
    QList<EsxiVmCdromSummary> CdromDrives;

    bool operator==(const EsxiVmHardwareSummary&) const = default;
};

enum class EsxiGuestAction : std::int32_t {
    Start = 0,
    // Asks the guest operating system to shut down.
    Shutdown = 1,
    // Powers off.
    Stop = 2,
    Reboot = 3,
};

} // namespace Tollgard::Core::Esxi
