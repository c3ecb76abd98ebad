#pragma once

#include "core/proxmox/ProxmoxDisks.h"
#include "core/proxmox/ProxmoxGuests.h"
#include "core/proxmox/ProxmoxNodeStatus.h"
#include "core/proxmox/ProxmoxStorage.h"
#include "core/proxmox/ProxmoxTasks.h"

#include <QList>
#include <QString>

#include <cstdint>

// The Proxmox half of the demonstration data: what the Proxmox VE and Backup
// Server services answer for a demonstration endpoint. The same rules as the
// host half: every call builds new records, jittered figures are drawn afresh.
namespace Tollgard::Core::Demo::DemoDataProvider {

Proxmox::ProxmoxNodeStatus ProxmoxVeNodeStatus();
Proxmox::ProxmoxNodeStatus PbsNodeStatus();
// The version text of every demonstration endpoint, of either kind.
QString PbsVersion();

QList<Proxmox::ProxmoxGuestDetail> ProxmoxVeGuestList();
Proxmox::ProxmoxGuestSummary ProxmoxVeGuests();
// The guest with that id and kind; guest 100 when there is none.
Proxmox::ProxmoxGuestStatus ProxmoxVeGuestStatus(int32_t vmId, Proxmox::ProxmoxGuestType type);
// The configuration text of the guest with that id and kind (guest 100's
// name when there is none), with the id asked for.
QString ProxmoxVeGuestConfig(int32_t vmId, Proxmox::ProxmoxGuestType type);

QList<Proxmox::ProxmoxStorageSummary> ProxmoxVeStorage();
QList<Proxmox::ProxmoxStorageSummary> PbsDatastores();

QList<Proxmox::ProxmoxDiskSummary> ProxmoxVeDisks();
QList<Proxmox::ProxmoxDiskSummary> PbsDisks();
// The same for every disk of every demonstration endpoint.
Proxmox::ProxmoxDiskSmartInfo ProxmoxDiskSmart();

QList<Proxmox::BackupTaskSummary> ProxmoxVeBackupTasks();
// Two other tasks, then the two backups: four, not sorted by time.
QList<Proxmox::BackupTaskSummary> ProxmoxVeRecentTasks();
QList<Proxmox::BackupTaskSummary> PbsBackupTasks();
QList<Proxmox::BackupTaskSummary> PbsRecentTasks();

// The one node name a demonstration cluster reports.
inline constexpr const char* ProxmoxVeDemoNodeName = "pve-demo";

} // namespace Tollgard::Core::Demo::DemoDataProvider
