#include "core/host/PbsHostControlSshService.h"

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
    return RunRequiringSuccessAsync(sshConfig.ToEndpointConfig(pbsEndpoint), HostStatsSshService::PowerCommand(action),
                               std::move(token));
}

} // namespace Tollgard::Core::Host
