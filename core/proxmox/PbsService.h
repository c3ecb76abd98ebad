#pragma once

#include "core/proxmox/ProxmoxApiClientBase.h"
#include "core/proxmox/ProxmoxStorage.h"

namespace Tollgard::Core::Proxmox {

class IPbsService : public virtual IProxmoxNodeReads {
public:
    // One summary per datastore whose usage could be read, in list order.
    virtual PollTask<QList<ProxmoxStorageSummary>> GetDatastoresAsync(Endpoints::EndpointConfig endpoint,
                                                                      Async::CancellationToken token) = 0;
};

// Everything the system reads from a Proxmox Backup Server.
class PbsService : public ProxmoxApiClientBase, public IPbsService {
public:
    using ProxmoxApiClientBase::ProxmoxApiClientBase;

    PollTask<QList<ProxmoxStorageSummary>> GetDatastoresAsync(Endpoints::EndpointConfig endpoint,
                                                              Async::CancellationToken token) override;

    // Always the server's fixed name for its own node, without a request.
    PollTask<QString> ResolveNodeNameAsync(Endpoints::EndpointConfig endpoint, Async::CancellationToken token) override;

protected:
    QString BackupTaskTypeFilter() const override { return QString(ProxmoxWire::PbsBackupTaskType); }
    QString AuthHeaderScheme() const override { return QStringLiteral("PBSAPIToken"); }
    QLatin1StringView AuthCookieName() const override { return ProxmoxWire::PbsAuthCookie; }
};

} // namespace Tollgard::Core::Proxmox
