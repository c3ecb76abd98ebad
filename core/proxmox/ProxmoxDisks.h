#pragma once

#include "core/proxmox/ProxmoxWireRecords.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Proxmox {

struct ProxmoxDiskPartition {
    QString DevicePath;
    QString Name;
    int64_t SizeBytes = 0;
    std::optional<QString> Filesystem; // always absent for Proxmox VE partitions
    std::optional<QString> Used;
    bool Mounted = false;

    bool operator==(const ProxmoxDiskPartition&) const = default;
};

// One physical disk of a node, from either server's disk list.
struct ProxmoxDiskSummary {
    QString DevicePath;
    std::optional<QString> Model;
    std::optional<QString> Vendor; // after NormalizeVendor
    std::optional<QString> Serial;
    int64_t SizeBytes = 0;
    std::optional<QString> Health;
    std::optional<QString> Type;
    std::optional<int32_t> Rpm;            // only when greater than 0
    std::optional<int32_t> WearoutPercent; // only when 0 or greater
    std::optional<QString> UsedBy;         // absent instead of empty
    std::optional<bool> HasGpt;
    QList<ProxmoxDiskPartition> Partitions;

    bool operator==(const ProxmoxDiskSummary&) const = default;
};

// One SMART attribute; every figure is kept as the server wrote it.
struct ProxmoxSmartAttribute {
    QString Name;
    std::optional<QString> Value;
    std::optional<QString> Worst;
    std::optional<QString> Threshold;
    std::optional<QString> RawValue;
    bool Failed = false;

    bool operator==(const ProxmoxSmartAttribute&) const = default;
};

struct ProxmoxDiskSmartInfo {
    std::optional<QString> Health;
    std::optional<QString> DiskType;
    QList<ProxmoxSmartAttribute> Attributes;
    std::optional<QString> RawText;

    bool operator==(const ProxmoxDiskSmartInfo&) const = default;
};

// The disks of a disk list in reply order, each with its partitions: the
// Backup Server's nested ones, or else the Proxmox VE partition entries that
// name the disk as parent. Partition entries are not disks themselves; one
// whose parent is not in the list appears nowhere.
QList<ProxmoxDiskSummary> MapDisks(const ProxmoxDisksResponse& reply);

ProxmoxDiskSmartInfo MapSmart(const ProxmoxDiskSmartResponse& reply);

// Whether an entry is a Proxmox VE partition entry: the partition type word
// in any letter case, and a parent.
bool IsPvePartitionEntry(const ProxmoxDiskRaw& entry);

// The vendor trimmed; nothing for an absent, blank or "unknown" vendor.
std::optional<QString> NormalizeVendor(const std::optional<QString>& vendor);

} // namespace Tollgard::Core::Proxmox
