#pragma once

#include "core/proxmox/ProxmoxDisks.h"
#include "core/proxmox/ProxmoxGuests.h"
#include "core/proxmox/ProxmoxNodeStatus.h"
#include "core/proxmox/ProxmoxStorage.h"
#include "core/proxmox/ProxmoxTasks.h"

#include <QList>
#include <QString>

#include <cstdint>

// What the Proxmox VE and Backup Server services answer for a demonstration
// endpoint (see Monitoring::DemoAnswer): every call builds new records,
// jittered figures are drawn afresh.
namespace Tollgard::Core::Proxmox::ProxmoxDemoData {

ProxmoxNodeStatus ProxmoxVeNodeStatus();
ProxmoxNodeStatus PbsNodeStatus();
// The version text of every demonstration endpoint, of either kind.
QString PbsVersion();

QList<ProxmoxGuestDetail> ProxmoxVeGuestList();
ProxmoxGuestSummary ProxmoxVeGuests();
// The guest with that id and kind; guest 100 when there is none.
ProxmoxGuestStatus ProxmoxVeGuestStatus(int32_t vmId, ProxmoxGuestType type);
// The configuration text of the guest with that id and kind (guest 100's
// name when there is none), with the id asked for.
QString ProxmoxVeGuestConfig(int32_t vmId, ProxmoxGuestType type);

QList<ProxmoxStorageSummary> ProxmoxVeStorage();
QList<ProxmoxStorageSummary> PbsDatastores();

QList<ProxmoxDiskSummary> ProxmoxVeDisks();
QList<ProxmoxDiskSummary> PbsDisks();
// The same for every disk of every demonstration endpoint.
ProxmoxDiskSmartInfo ProxmoxDiskSmart();

QList<BackupTaskSummary> ProxmoxVeBackupTasks();
// Two other tasks, then the two backups: four, not sorted by time.
QList<BackupTaskSummary> ProxmoxVeRecentTasks();
QList<BackupTaskSummary> PbsBackupTasks();
QList<BackupTaskSummary> PbsRecentTasks();
// The log a demonstration task keeps, as its kind (read from the UPID) writes
// one: a container start logs a start, a backup a backup.
QString TaskLog(const QString& upid);

// The one node name a demonstration cluster reports.
inline constexpr const char* ProxmoxVeDemoNodeName = "pve-demo";

} // namespace Tollgard::Core::Proxmox::ProxmoxDemoData
