#include "core/host/PbsHostControlSshService.h"

#include "core/host/HostPowerCommand.h"
#include "core/host/HostStatsSshService.h"

namespace Tollgard::Core::Host {

using Endpoints::EndpointConfig;

PollTask<QString> PbsHostControlSshService::PerformHostActionAsync(EndpointConfig pbsEndpoint, HostSshConfig sshConfig,
                                                                   HostPowerAction action,
                                                                   Async::CancellationToken token)
{
    if (pbsEndpoint.IsDemo) {
        return Ready(Monitoring::DemoAnswer(pbsEndpoint, QString()));
    }
    // The node is a Debian host: the Linux power command and its reading.
    return RunActionAsync<QString>(sshConfig.ToEndpointConfig(pbsEndpoint),
                                   PowerWork(HostStatsSshService::PowerCommand(action), action, true),
                                   std::move(token));
}

} // namespace Tollgard::Core::Host
