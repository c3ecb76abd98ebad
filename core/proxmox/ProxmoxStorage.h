#pragma once

#include "core/proxmox/ProxmoxWireRecords.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace Tollgard::Core::Proxmox {

// One Proxmox VE storage or one Backup Server datastore. Figures the server
// did not give are 0; nothing is checked against anything else.
struct ProxmoxStorageSummary {
    QString Name;
    int64_t UsedBytes = 0;
    int64_t TotalBytes = 0;

    bool operator==(const ProxmoxStorageSummary&) const = default;
};

// The storages of a Proxmox VE node in reply order, leaving out those the node
// reports as inactive (active 0); a storage that does not say stays in.
QList<ProxmoxStorageSummary> MapStorages(const ProxmoxStorageResponse& reply);

// A Backup Server datastore from its list entry and its own status record.
ProxmoxStorageSummary MapDatastore(const PbsDatastoreRaw& datastore, const PbsDatastoreStatusRaw& status);

} // namespace Tollgard::Core::Proxmox
