#pragma once

#include "core/esxi/EsxiRecords.h"
#include "core/host/HostPowerAction.h"
#include "core/ssh/SshServiceBase.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>

namespace Tollgard::Core::Esxi {

// The time the guest shutdown phase of a host power action waits by; tests
// replace it. Empty members mean the real clock and Async::Delay.
struct EsxiGuestShutdownClock {
    std::function<QDateTime()> Now;
    std::function<QCoro::Task<>(std::chrono::milliseconds, Async::CancellationToken)> Delay;
};

// An ESXi host through its own shell tools (esxcli, vim-cmd) over SSH.
class IEsxiSshService {
public:
    virtual ~IEsxiSshService() = default;

    virtual Monitoring::PollTask<EsxiHostStats> GetHostStatsAsync(Endpoints::EndpointConfig endpoint,
                                                                  Async::CancellationToken token) = 0;
    virtual Monitoring::PollTask<QList<EsxiDatastoreSummary>> GetDatastoresAsync(Endpoints::EndpointConfig endpoint,
                                                                                 Async::CancellationToken token) = 0;
    virtual Monitoring::PollTask<QList<EsxiGuestSummary>> GetGuestsAsync(Endpoints::EndpointConfig endpoint,
                                                                         Async::CancellationToken token) = 0;
    virtual Monitoring::PollTask<EsxiNetworkingSummary> GetNetworkingAsync(Endpoints::EndpointConfig endpoint,
                                                                           Async::CancellationToken token) = 0;
    virtual Monitoring::PollTask<EsxiVmHardwareSummary> GetVmHardwareAsync(Endpoints::EndpointConfig endpoint,
                                                                           std::int32_t vmId,
                                                                           Async::CancellationToken token) = 0;
    // Raises ArgumentOutOfRangeError for an action outside the four (a
    // demonstration endpoint answers before the action is looked at).
    virtual Monitoring::PollTask<QString> PerformGuestActionAsync(Endpoints::EndpointConfig endpoint, std::int32_t vmId,
                                                                  EsxiGuestAction action,
                                                                  Async::CancellationToken token) = 0;
    // Shuts the running machines down first and waits for them (at most
    // GuestShutdownTimeout); the host command goes only after that.
    virtual Monitoring::PollTask<QString> PerformHostActionAsync(Endpoints::EndpointConfig endpoint,
                                                                 Host::HostPowerAction action,
                                                                 Async::CancellationToken token) = 0;
};

class EsxiSshService final : public IEsxiSshService, private Ssh::SshServiceBase {
public:
    static constexpr std::chrono::seconds GuestShutdownTimeout{90};
    static constexpr std::chrono::seconds GuestShutdownPollInterval{5};

    using Clock = EsxiGuestShutdownClock;

    explicit EsxiSshService(Ssh::ISshConnector& connector, Clock clock = {});

    Monitoring::PollTask<EsxiHostStats> GetHostStatsAsync(Endpoints::EndpointConfig endpoint,
                                                          Async::CancellationToken token) override;
    Monitoring::PollTask<QList<EsxiDatastoreSummary>> GetDatastoresAsync(Endpoints::EndpointConfig endpoint,
                                                                         Async::CancellationToken token) override;
    Monitoring::PollTask<QList<EsxiGuestSummary>> GetGuestsAsync(Endpoints::EndpointConfig endpoint,
                                                                 Async::CancellationToken token) override;
    Monitoring::PollTask<EsxiNetworkingSummary> GetNetworkingAsync(Endpoints::EndpointConfig endpoint,
                                                                   Async::CancellationToken token) override;
    Monitoring::PollTask<EsxiVmHardwareSummary> GetVmHardwareAsync(Endpoints::EndpointConfig endpoint,
                                                                   std::int32_t vmId,
                                                                   Async::CancellationToken token) override;
    Monitoring::PollTask<QString> PerformGuestActionAsync(Endpoints::EndpointConfig endpoint, std::int32_t vmId,
                                                          EsxiGuestAction action,
                                                          Async::CancellationToken token) override;
    Monitoring::PollTask<QString> PerformHostActionAsync(Endpoints::EndpointConfig endpoint,
                                                         Host::HostPowerAction action,
                                                         Async::CancellationToken token) override;

    // The message of a host action whose guests' power states could not be read.
    static QString UnreadableStatesMessage();

private:
    Clock m_clock;
};

} // namespace Tollgard::Core::Esxi
