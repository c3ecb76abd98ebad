#include "core/proxmox/ProxmoxDisks.h"

#include "core/proxmox/ProxmoxValueReaders.h"
#include "core/proxmox/ProxmoxWords.h"

#include <QHash>

namespace Tollgard::Core::Proxmox {

namespace {

ProxmoxDiskPartition MapPbsPartition(const ProxmoxDiskPartitionRaw& partition)
{
    ProxmoxDiskPartition mapped;
    mapped.DevicePath = partition.DevPath.value_or(QString());
    mapped.Name = partition.Name && !partition.Name->isEmpty() ? *partition.Name : mapped.DevicePath;
    mapped.SizeBytes = partition.Size.value_or(0);
    mapped.Filesystem = partition.Filesystem;
    mapped.Used = partition.Used;
    mapped.Mounted = ExtractOptionalBool(partition.Mounted).value_or(false);
    return mapped;
}

ProxmoxDiskPartition MapPvePartition(const ProxmoxDiskRaw& entry)
{
    ProxmoxDiskPartition mapped;
    mapped.DevicePath = entry.DevPath;
    mapped.Name = entry.DevPath.mid(entry.DevPath.lastIndexOf(QLatin1Char('/')) + 1);
    mapped.SizeBytes = entry.Size.value_or(0);
    mapped.Used = entry.Used;
    mapped.Mounted = ExtractOptionalBool(entry.Mounted).value_or(false);
    return mapped;
}

QList<ProxmoxDiskPartition> PartitionsOf(const ProxmoxDiskRaw& disk,
                                         const QHash<QString, QList<const ProxmoxDiskRaw*>>& pvePartitionsByParent)
{
    QList<ProxmoxDiskPartition> partitions;
    if (disk.Partitions && !disk.Partitions->isEmpty()) {
        for (const ProxmoxDiskPartitionRaw& partition : *disk.Partitions) {
            if (partition.DevPath && !partition.DevPath->isEmpty()) {
                partitions.append(MapPbsPartition(partition));
            }
        }
        return partitions;
    }
    const auto group = pvePartitionsByParent.constFind(disk.DevPath);
    if (group != pvePartitionsByParent.constEnd()) {
        partitions.reserve(group->size());
        for (const ProxmoxDiskRaw* entry : *group) {
            partitions.append(MapPvePartition(*entry));
        }
    }
    return partitions;
}

ProxmoxDiskSummary MapDisk(const ProxmoxDiskRaw& disk, QList<ProxmoxDiskPartition> partitions)
{
    ProxmoxDiskSummary summary;
    summary.DevicePath = disk.DevPath;
    summary.Model = disk.Model;
    summary.Vendor = NormalizeVendor(disk.Vendor);
    summary.Serial = disk.Serial;
    summary.SizeBytes = disk.Size.value_or(0);
    // Only an absent field falls back: an empty VE word is kept.
    summary.Health = disk.HealthPve ? disk.HealthPve : disk.HealthPbs;
    summary.Type = disk.TypePve ? disk.TypePve : disk.TypePbs;
    if (const auto rpm = ExtractOptionalInt(disk.Rpm); rpm && *rpm > 0) {
        summary.Rpm = rpm;
    }
    if (const auto wearout = ExtractOptionalInt(disk.Wearout); wearout && *wearout >= 0) {
        summary.WearoutPercent = wearout;
    }
    if (disk.Used && !disk.Used->isEmpty()) {
        summary.UsedBy = disk.Used;
    }
    summary.HasGpt = ExtractOptionalBool(disk.Gpt);
    summary.Partitions = std::move(partitions);
    return summary;
}

bool IsFailedMarker(const std::optional<QString>& fail)
{
    return fail && !fail->isEmpty() && *fail != NeverFailedMarker && *fail != QLatin1String("0");
}

} // namespace

bool IsPvePartitionEntry(const ProxmoxDiskRaw& entry)
{
    return entry.TypePve && entry.TypePve->compare(PartitionTypeWord, Qt::CaseInsensitive) == 0 && entry.Parent &&
           !entry.Parent->isEmpty();
}

std::optional<QString> NormalizeVendor(const std::optional<QString>& vendor)
{
    if (!vendor) {
        return std::nullopt;
    }
    QString trimmed = vendor->trimmed();
    if (trimmed.isEmpty() || trimmed.compare(UnknownValuePlaceholder, Qt::CaseInsensitive) == 0) {
        return std::nullopt;
    }
    return trimmed;
}

QList<ProxmoxDiskSummary> MapDisks(const ProxmoxDisksResponse& reply)
{
    QList<ProxmoxDiskSummary> disks;
    if (!reply.Data) {
        return disks;
    }
    QHash<QString, QList<const ProxmoxDiskRaw*>> pvePartitionsByParent;
    for (const ProxmoxDiskRaw& entry : *reply.Data) {
        if (IsPvePartitionEntry(entry)) {
            pvePartitionsByParent[*entry.Parent].append(&entry);
        }
    }
    for (const ProxmoxDiskRaw& entry : *reply.Data) {
        if (!IsPvePartitionEntry(entry)) {
            disks.append(MapDisk(entry, PartitionsOf(entry, pvePartitionsByParent)));
        }
    }
    return disks;
}

ProxmoxDiskSmartInfo MapSmart(const ProxmoxDiskSmartResponse& reply)
{
    ProxmoxDiskSmartInfo info;
    if (!reply.Data) {
        return info;
    }
    const ProxmoxDiskSmartRaw& data = *reply.Data;
    info.Health = data.Health;
    info.DiskType = data.Type;
    info.RawText = data.Text;
    if (data.Attributes) {
        for (const ProxmoxSmartAttributeRaw& attribute : *data.Attributes) {
            if (!attribute.Name || attribute.Name->isEmpty()) {
                continue;
            }
            info.Attributes.append(ProxmoxSmartAttribute{
                *attribute.Name,
                FormatJsonScalar(attribute.Value),
                FormatJsonScalar(attribute.Worst),
                FormatJsonScalar(attribute.Threshold),
                FormatJsonScalar(attribute.Raw),
                IsFailedMarker(attribute.Fail),
            });
        }
    }
    return info;
}

} // namespace Tollgard::Core::Proxmox
