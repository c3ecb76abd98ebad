#pragma once

#include "core/host/HostPowerAction.h"
#include "core/host/HostSystemStats.h"
#include "core/host/ProcessInfo.h"
#include "core/host/WindowsHostStats.h"
#include "core/ssh/HostSshConfig.h"
#include "core/ssh/SshEndpointOperations.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QUuid>

#include <chrono>
#include <functional>
#include <mutex>

// Host metrics, process lists, process kill and power actions of Linux and
// Windows hosts (and of a Backup Server's node) over SSH. Demonstration
// endpoints are answered from the demonstration data and never contacted.
namespace Tollgard::Core::Ssh {

template<typename T>
using PollTask = QCoro::Task<Monitoring::EndpointPollResult<T>>;

class IHostStatsSshService {
public:
    virtual ~IHostStatsSshService() = default;
    virtual PollTask<Host::HostSystemStats> GetStatsAsync(Endpoints::EndpointConfig endpoint,
                                                          Async::CancellationToken token) = 0;
    virtual PollTask<QString> PerformHostActionAsync(Endpoints::EndpointConfig endpoint, Host::HostPowerAction action,
                                                     Async::CancellationToken token) = 0;
};

// The three services every SSH operation needs, kept for the service's life.
class SshServiceBase {
public:
    SshServiceBase(Credentials::ICredentialStore& credentials, IHostKeyStore& hostKeys,
                   DynDns::INoIpUpdateCoordinator& dynamicDns)
        : m_credentials(credentials), m_hostKeys(hostKeys), m_dynamicDns(dynamicDns)
    {
    }

protected:
    template<typename T>
    PollTask<T> Run(Endpoints::EndpointConfig endpoint, SshEndpointOperations::Work<T> work,
                    Async::CancellationToken token)
    {
        return SshEndpointOperations::RunAsync<T>(std::move(endpoint), m_credentials, m_hostKeys, m_dynamicDns,
                                                  std::move(work), std::move(token));
    }

    // Runs one command that must succeed and yields its standard output.
    PollTask<QString> RunRequiringSuccess(Endpoints::EndpointConfig endpoint, QString command,
                                          Async::CancellationToken token);

    // The process list and kill of either kind of host: a demonstration
    // endpoint is answered at once, a kill of an id below 1 sends nothing.
    PollTask<QList<Host::ProcessInfo>> ListProcesses(Endpoints::EndpointConfig endpoint,
                                                     QList<Host::ProcessInfo> (*demo)(), QString command,
                                                     QList<Host::ProcessInfo> (*parse)(const QString&),
                                                     Async::CancellationToken token);
    PollTask<QString> KillProcess(Endpoints::EndpointConfig endpoint, std::int32_t pid,
                                  QString (*killCommand)(std::int32_t), Async::CancellationToken token);

private:
    Credentials::ICredentialStore& m_credentials;
    IHostKeyStore& m_hostKeys;
    DynDns::INoIpUpdateCoordinator& m_dynamicDns;
};

// Linux hosts.
class HostStatsSshService final : public IHostStatsSshService, private SshServiceBase {
public:
    using SshServiceBase::SshServiceBase;

    // Latency reported for a demonstration endpoint; nothing waits.
    static constexpr std::chrono::milliseconds DemoLatency{40};

    PollTask<Host::HostSystemStats> GetStatsAsync(Endpoints::EndpointConfig endpoint,
                                                  Async::CancellationToken token) override;
    PollTask<QString> PerformHostActionAsync(Endpoints::EndpointConfig endpoint, Host::HostPowerAction action,
                                             Async::CancellationToken token) override;

    // The power command for the action (also sent to Backup Server nodes).
    static QString PowerCommand(Host::HostPowerAction action);
};

// Windows hosts: one JSON object of figures per poll, load averages smoothed
// across polls; power actions first shut down the running Hyper-V guests.
class IWindowsHostStatsSshService {
public:
    virtual ~IWindowsHostStatsSshService() = default;
    virtual PollTask<Host::HostSystemStats> GetStatsAsync(Endpoints::EndpointConfig endpoint,
                                                          Async::CancellationToken token) = 0;
    virtual PollTask<QString> PerformHostActionAsync(Endpoints::EndpointConfig endpoint, Host::HostPowerAction action,
                                                     Async::CancellationToken token) = 0;
};

class WindowsHostStatsSshService final : public IWindowsHostStatsSshService, private SshServiceBase {
public:
    // The time source and the wait between guest state checks; tests replace
    // them so the guest shut-down phase runs in milliseconds.
    struct Clock {
        // Unset members take the wall clock and Async::Delay.
        std::function<QDateTime()> Now;
        std::function<QCoro::Task<>(std::chrono::milliseconds, Async::CancellationToken)> Wait;
    };

    WindowsHostStatsSshService(Credentials::ICredentialStore& credentials, IHostKeyStore& hostKeys,
                               DynDns::INoIpUpdateCoordinator& dynamicDns);
    WindowsHostStatsSshService(Credentials::ICredentialStore& credentials, IHostKeyStore& hostKeys,
                               DynDns::INoIpUpdateCoordinator& dynamicDns, Clock clock);

    static constexpr std::chrono::milliseconds DemoLatency{55};
    static constexpr std::chrono::seconds GuestShutdownTimeout{90};
    static constexpr std::chrono::seconds GuestShutdownPollInterval{5};

    PollTask<Host::HostSystemStats> GetStatsAsync(Endpoints::EndpointConfig endpoint,
                                                  Async::CancellationToken token) override;
    PollTask<QString> PerformHostActionAsync(Endpoints::EndpointConfig endpoint, Host::HostPowerAction action,
                                             Async::CancellationToken token) override;

    // A VM name ready to stand between single quotes in a PowerShell script.
    static QString Escape(const QString& name);
    static QString PowerCommand(Host::HostPowerAction action);
    // The command line of the statistics script.
    static const QString& StatsCommand();

private:
    QCoro::Task<Host::HostSystemStats> CollectAsync(SshClient& client, QUuid endpointId, Async::CancellationToken token);
    QCoro::Task<> ShutdownRunningVmsAsync(SshClient& client, Async::CancellationToken token);

    Clock m_clock;
    // One accumulator per endpoint for the life of the process; the mutex
    // also keeps two polls of one endpoint from interleaving their updates.
    std::mutex m_loadMutex;
    QMap<QUuid, Host::LoadAverageAccumulator> m_loadAccumulators;
};

class IProcessListSshService {
public:
    virtual ~IProcessListSshService() = default;
    virtual PollTask<QList<Host::ProcessInfo>> GetProcessesAsync(Endpoints::EndpointConfig endpoint,
                                                                 Async::CancellationToken token) = 0;
    virtual PollTask<QString> KillProcessAsync(Endpoints::EndpointConfig endpoint, std::int32_t pid,
                                               Async::CancellationToken token) = 0;
};
using IWindowsProcessListSshService = IProcessListSshService;

// How many processes the lists ask for.
inline constexpr int MaxProcessCount = 15;

class ProcessListSshService final : public IProcessListSshService, private SshServiceBase {
public:
    using SshServiceBase::SshServiceBase;
    PollTask<QList<Host::ProcessInfo>> GetProcessesAsync(Endpoints::EndpointConfig endpoint,
                                                         Async::CancellationToken token) override;
    PollTask<QString> KillProcessAsync(Endpoints::EndpointConfig endpoint, std::int32_t pid,
                                       Async::CancellationToken token) override;
    static QString ProcessListCommand();
    static QString KillCommand(std::int32_t pid);
};

class WindowsProcessListSshService final : public IProcessListSshService, private SshServiceBase {
public:
    using SshServiceBase::SshServiceBase;
    PollTask<QList<Host::ProcessInfo>> GetProcessesAsync(Endpoints::EndpointConfig endpoint,
                                                         Async::CancellationToken token) override;
    PollTask<QString> KillProcessAsync(Endpoints::EndpointConfig endpoint, std::int32_t pid,
                                       Async::CancellationToken token) override;
    static const QString& ProcessListScript();
    static QString KillCommand(std::int32_t pid);
};

// The node behind a Proxmox Backup Server endpoint, through its stored SSH access.
class IPbsHostControlSshService {
public:
    virtual ~IPbsHostControlSshService() = default;
    virtual PollTask<QString> PerformHostActionAsync(Endpoints::EndpointConfig pbsEndpoint, HostSshConfig sshConfig,
                                                     Host::HostPowerAction action, Async::CancellationToken token) = 0;
};

class PbsHostControlSshService final : public IPbsHostControlSshService, private SshServiceBase {
public:
    using SshServiceBase::SshServiceBase;
    PollTask<QString> PerformHostActionAsync(Endpoints::EndpointConfig pbsEndpoint, HostSshConfig sshConfig,
                                             Host::HostPowerAction action, Async::CancellationToken token) override;
};

} // namespace Tollgard::Core::Ssh
