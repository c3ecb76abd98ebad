#pragma once

#include "core/proxmox/ProxmoxDisks.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

// The rows of a Proxmox disk page: one per partition of the disk, and one per
// SMART attribute after a SMART read. Built once from one record each and
// replaced whole by the next answer; ToMap gives a row to a RowListModel.
namespace Tollgard::App::Pages::ProxmoxDiskRows {

struct PartitionRowViewModel {
    QString Name;
    QString SizeText;
    // The file system (or what uses the partition), then whether it is mounted.
    QString DetailText;

    static PartitionRowViewModel From(const Core::Proxmox::ProxmoxDiskPartition& partition);
    QVariantMap ToMap() const;
};

struct SmartAttributeRowViewModel {
    // Underscores shown as spaces.
    QString Name;
    // The raw value as the disk reports it (an empty one too), else the
    // normalised value, else the placeholder of a missing value.
    QString ValueText;
    bool IsFailed = false;

    static SmartAttributeRowViewModel From(const Core::Proxmox::ProxmoxSmartAttribute& attribute);
    QVariantMap ToMap() const;
};

} // namespace Tollgard::App::Pages::ProxmoxDiskRows
