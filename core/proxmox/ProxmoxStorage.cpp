#include "core/proxmox/ProxmoxStorage.h"

namespace Tollgard::Core::Proxmox {

QList<ProxmoxStorageSummary> MapStorages(const ProxmoxStorageResponse& reply)
{
    QList<ProxmoxStorageSummary> summaries;
    if (!reply.Data) {
        return summaries;
    }
    summaries.reserve(reply.Data->size());
    for (const ProxmoxStorageRaw& storage : *reply.Data) {
        if (storage.Active == 0) {
            continue;
        }
        summaries.append(ProxmoxStorageSummary{storage.Storage, storage.Used.value_or(0), storage.Total.value_or(0)});
    }
    return summaries;
}

ProxmoxStorageSummary MapDatastore(const PbsDatastoreRaw& datastore, const PbsDatastoreStatusRaw& status)
{
    return ProxmoxStorageSummary{datastore.Store, status.Used.value_or(0), status.Total.value_or(0)};
}

} // namespace Tollgard::Core::Proxmox
