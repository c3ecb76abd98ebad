#pragma once

#include "core/async/CancellationToken.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/monitoring/EndpointPollResult.h"
#include "core/proxmox/ProxmoxDisks.h"
#include "core/proxmox/ProxmoxNodeStatus.h"
#include "core/proxmox/ProxmoxTasks.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>

namespace Tollgard::Core::Proxmox {

using Monitoring::PollTask;

// The reads that work alike on a Proxmox VE node and a Backup Server. Both
// service interfaces offer them; ProxmoxApiClientBase implements them once.
class IProxmoxNodeReads {
public:
    virtual ~IProxmoxNodeReads() = default;

    virtual PollTask<ProxmoxNodeStatus> GetNodeStatusAsync(Endpoints::EndpointConfig endpoint,
                                                           Async::CancellationToken token) = 0;
    // The server picks, orders and counts the tasks; they come back as sent.
    virtual PollTask<QList<BackupTaskSummary>> GetRecentBackupTasksAsync(Endpoints::EndpointConfig endpoint,
                                                                         int32_t limit,
                                                                         Async::CancellationToken token) = 0;
    virtual PollTask<QList<BackupTaskSummary>> GetRecentTasksAsync(Endpoints::EndpointConfig endpoint, int32_t limit,
                                                                   Async::CancellationToken token) = 0;
    // Asks the node named in the UPID, which may be another node of a cluster.
    virtual PollTask<QString> GetTaskLogAsync(Endpoints::EndpointConfig endpoint, QString upid,
                                              Async::CancellationToken token) = 0;
    virtual PollTask<QString> GetVersionAsync(Endpoints::EndpointConfig endpoint, Async::CancellationToken token) = 0;
    virtual PollTask<QList<ProxmoxDiskSummary>> GetDisksAsync(Endpoints::EndpointConfig endpoint,
                                                              Async::CancellationToken token) = 0;
    virtual PollTask<ProxmoxDiskSmartInfo> GetDiskSmartAsync(Endpoints::EndpointConfig endpoint, QString devicePath,
                                                             Async::CancellationToken token) = 0;
};

} // namespace Tollgard::Core::Proxmox
