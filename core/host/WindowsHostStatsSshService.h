#pragma once

#include "core/host/HostPowerAction.h"
#include "core/host/HostSystemStats.h"
#include "core/host/WindowsHostStats.h"
#include "core/ssh/SshServiceBase.h"

#include <QDateTime>
#include <QMap>
#include <QUuid>

#include <chrono>
#include <functional>
#include <mutex>

namespace Tollgard::Core::Host {

using Monitoring::PollTask;

// Windows hosts: one JSON object of figures per poll, load averages smoothed
// across polls; power actions first shut down the running Hyper-V guests.
class IWindowsHostStatsSshService {
public:
    virtual ~IWindowsHostStatsSshService() = default;
    virtual PollTask<HostSystemStats> GetStatsAsync(Endpoints::EndpointConfig endpoint,
                                                    Async::CancellationToken token) = 0;
    virtual PollTask<QString> PerformHostActionAsync(Endpoints::EndpointConfig endpoint, HostPowerAction action,
                                                     Async::CancellationToken token) = 0;
};

class WindowsHostStatsSshService final : public IWindowsHostStatsSshService, private Ssh::SshServiceBase {
public:
    // The time source of the load averages; tests replace it.
    struct Clock {
        // Unset, it is the wall clock.
        std::function<QDateTime()> Now;
    };

    explicit WindowsHostStatsSshService(Ssh::ISshConnector& connector);
    WindowsHostStatsSshService(Ssh::ISshConnector& connector, Clock clock);

    static constexpr std::chrono::milliseconds DemoLatency{55};
    // How long the running Hyper-V guests get to shut down before a host
    // power action goes ahead regardless.
    static constexpr std::chrono::seconds GuestShutdownTimeout{90};

    PollTask<HostSystemStats> GetStatsAsync(Endpoints::EndpointConfig endpoint,
                                            Async::CancellationToken token) override;
    PollTask<QString> PerformHostActionAsync(Endpoints::EndpointConfig endpoint, HostPowerAction action,
                                             Async::CancellationToken token) override;

    static QString PowerCommand(HostPowerAction action);
    // The command line of the statistics script.
    static const QString& StatsCommand();

private:
    QCoro::Task<HostSystemStats> CollectAsync(Ssh::SshClient& client, QUuid endpointId, Async::CancellationToken token);
    static QCoro::Task<> ShutdownRunningVmsAsync(Ssh::SshClient& client, Async::CancellationToken token);

    Clock m_clock;
    // One accumulator per endpoint for the life of the process; the mutex
    // also keeps two polls of one endpoint from interleaving their updates.
    std::mutex m_loadMutex;
    QMap<QUuid, LoadAverageAccumulator> m_loadAccumulators;
};

} // namespace Tollgard::Core::Host
