#pragma once

#include "core/host/HostPowerAction.h"
#include "core/host/HostSshConfig.h"
#include "core/ssh/SshServiceBase.h"

#include <QString>

namespace Tollgard::Core::Host {

using Monitoring::PollTask;

// The node behind a Proxmox Backup Server endpoint, through its stored SSH access.
class IPbsHostControlSshService {
public:
    virtual ~IPbsHostControlSshService() = default;
    virtual PollTask<QString> PerformHostActionAsync(Endpoints::EndpointConfig pbsEndpoint, HostSshConfig sshConfig,
                                                     HostPowerAction action, Async::CancellationToken token) = 0;
};

class PbsHostControlSshService final : public IPbsHostControlSshService, private Ssh::SshServiceBase {
public:
    explicit PbsHostControlSshService(Ssh::ISshConnector& connector) : Ssh::SshServiceBase(connector) {}
    PollTask<QString> PerformHostActionAsync(Endpoints::EndpointConfig pbsEndpoint, HostSshConfig sshConfig,
                                             HostPowerAction action, Async::CancellationToken token) override;
};

} // namespace Tollgard::Core::Host
