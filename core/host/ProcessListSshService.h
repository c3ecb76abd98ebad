#pragma once

#include "core/host/ProcessInfo.h"
#include "core/ssh/SshServiceBase.h"

#include <QList>
#include <QString>

#include <cstdint>

// The busiest processes of Linux and Windows hosts over SSH, and ending one.
namespace Tollgard::Core::Host {

using Monitoring::PollTask;

class IProcessListSshService {
public:
    virtual ~IProcessListSshService() = default;
    virtual PollTask<QList<ProcessInfo>> GetProcessesAsync(Endpoints::EndpointConfig endpoint,
                                                           Async::CancellationToken token) = 0;
    virtual PollTask<QString> KillProcessAsync(Endpoints::EndpointConfig endpoint, std::int32_t pid,
                                               Async::CancellationToken token) = 0;
};
using IWindowsProcessListSshService = IProcessListSshService;

// How many processes the lists ask for.
inline constexpr int MaxProcessCount = 15;

// The process list and kill of either kind of host: a demonstration
// endpoint is answered at once, a kill of an id below 1 sends nothing.
class ProcessSshServiceBase : protected Ssh::SshServiceBase {
protected:
    using Ssh::SshServiceBase::SshServiceBase;

    // Runs the list command and gives its output, or fails with the host's reason.
    using RunList = QCoro::Task<QString> (*)(Ssh::SshClient&, QString, Async::CancellationToken);

    PollTask<QList<ProcessInfo>> ListProcesses(Endpoints::EndpointConfig endpoint, QList<ProcessInfo> (*demo)(),
                                               QString command, RunList run,
                                               QList<ProcessInfo> (*parse)(const QString&),
                                               Async::CancellationToken token);
    // Runs the kill's work as an action, after the two checks above.
    PollTask<QString> KillProcess(Endpoints::EndpointConfig endpoint, std::int32_t pid,
                                  Ssh::SshEndpointOperations::Work<QString> work, Async::CancellationToken token);
};

class ProcessListSshService final : public IProcessListSshService, private ProcessSshServiceBase {
public:
    explicit ProcessListSshService(Ssh::ISshConnector& connector) : ProcessSshServiceBase(connector) {}
    PollTask<QList<ProcessInfo>> GetProcessesAsync(Endpoints::EndpointConfig endpoint,
                                                   Async::CancellationToken token) override;
    PollTask<QString> KillProcessAsync(Endpoints::EndpointConfig endpoint, std::int32_t pid,
                                       Async::CancellationToken token) override;
    // The list script (POSIX shell) and the command sent, the same text: the
    // SSH layer hands it to sh.
    static QString ProcessListScript();
    static QString ProcessListCommand();
    // kill -9, and when that fails, why, by its exit status: the process is
    // there (the account may not signal it), or no process has the id.
    // Anything else keeps the shell's status and words.
    static QString KillCommand(std::int32_t pid);
    static constexpr int KillRefusedStatus = 77;
    static constexpr int NoSuchProcessStatus = 78;
};

class WindowsProcessListSshService final : public IProcessListSshService, private ProcessSshServiceBase {
public:
    explicit WindowsProcessListSshService(Ssh::ISshConnector& connector) : ProcessSshServiceBase(connector) {}
    PollTask<QList<ProcessInfo>> GetProcessesAsync(Endpoints::EndpointConfig endpoint,
                                                   Async::CancellationToken token) override;
    PollTask<QString> KillProcessAsync(Endpoints::EndpointConfig endpoint, std::int32_t pid,
                                       Async::CancellationToken token) override;
    static const QString& ProcessListScript();
    static QString KillCommand(std::int32_t pid);
};

} // namespace Tollgard::Core::Host
