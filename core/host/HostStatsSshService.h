#pragma once

#include "core/host/HostPowerAction.h"
#include "core/host/HostSystemStats.h"
#include "core/ssh/SshServiceBase.h"

#include <QString>

#include <chrono>

// Host metrics and power actions of Linux hosts over SSH. Demonstration
// endpoints are answered from the demonstration data and never contacted.
namespace Tollgard::Core::Host {

using Monitoring::PollTask;

class IHostStatsSshService {
public:
    virtual ~IHostStatsSshService() = default;
    virtual PollTask<HostSystemStats> GetStatsAsync(Endpoints::EndpointConfig endpoint,
                                                    Async::CancellationToken token) = 0;
    virtual PollTask<QString> PerformHostActionAsync(Endpoints::EndpointConfig endpoint, HostPowerAction action,
                                                     Async::CancellationToken token) = 0;
};

class HostStatsSshService final : public IHostStatsSshService, private Ssh::SshServiceBase {
public:
    explicit HostStatsSshService(Ssh::ISshConnector& connector) : Ssh::SshServiceBase(connector) {}

    // Latency reported for a demonstration endpoint; nothing waits.
    static constexpr std::chrono::milliseconds DemoLatency{40};

    PollTask<HostSystemStats> GetStatsAsync(Endpoints::EndpointConfig endpoint,
                                            Async::CancellationToken token) override;
    PollTask<QString> PerformHostActionAsync(Endpoints::EndpointConfig endpoint, HostPowerAction action,
                                             Async::CancellationToken token) override;

    // The power command for the action (also sent to Backup Server nodes).
    static QString PowerCommand(HostPowerAction action);
};

} // namespace Tollgard::Core::Host
