#pragma once

#include "core/docker/DockerContainerSummary.h"
#include "core/ssh/SshServiceBase.h"

#include <QList>
#include <QString>

namespace Tollgard::Core::Docker {

// Docker containers of a Linux host, through the Docker CLI over SSH.
class IDockerSshService {
public:
    virtual ~IDockerSshService() = default;

    virtual QCoro::Task<Monitoring::EndpointPollResult<QList<Docker::DockerContainerSummary>>> GetContainersAsync(
        Endpoints::EndpointConfig endpoint, Async::CancellationToken token) = 0;
    virtual QCoro::Task<Monitoring::EndpointPollResult<QString>> StartContainerAsync(
        Endpoints::EndpointConfig endpoint, QString containerId, Async::CancellationToken token) = 0;
    virtual QCoro::Task<Monitoring::EndpointPollResult<QString>> StopContainerAsync(Endpoints::EndpointConfig endpoint,
                                                                                    QString containerId,
                                                                                    Async::CancellationToken token) = 0;
    virtual QCoro::Task<Monitoring::EndpointPollResult<QString>> RestartContainerAsync(
        Endpoints::EndpointConfig endpoint, QString containerId, Async::CancellationToken token) = 0;
    // The last lines of the container's log (its standard output stream).
    virtual QCoro::Task<Monitoring::EndpointPollResult<QString>> GetContainerLogsAsync(
        Endpoints::EndpointConfig endpoint, QString containerId, Async::CancellationToken token) = 0;
    // The container's inspection document as the CLI prints it.
    virtual QCoro::Task<Monitoring::EndpointPollResult<QString>> InspectContainerAsync(
        Endpoints::EndpointConfig endpoint, QString containerId, Async::CancellationToken token) = 0;
};

class DockerSshService final : public IDockerSshService, private Ssh::SshServiceBase {
public:
    explicit DockerSshService(Ssh::ISshConnector& connector);

    QCoro::Task<Monitoring::EndpointPollResult<QList<Docker::DockerContainerSummary>>> GetContainersAsync(
        Endpoints::EndpointConfig endpoint, Async::CancellationToken token) override;
    QCoro::Task<Monitoring::EndpointPollResult<QString>> StartContainerAsync(Endpoints::EndpointConfig endpoint,
                                                                             QString containerId,
                                                                             Async::CancellationToken token) override;
    QCoro::Task<Monitoring::EndpointPollResult<QString>> StopContainerAsync(Endpoints::EndpointConfig endpoint,
                                                                            QString containerId,
                                                                            Async::CancellationToken token) override;
    QCoro::Task<Monitoring::EndpointPollResult<QString>> RestartContainerAsync(Endpoints::EndpointConfig endpoint,
                                                                               QString containerId,
                                                                               Async::CancellationToken token) override;
    QCoro::Task<Monitoring::EndpointPollResult<QString>> GetContainerLogsAsync(Endpoints::EndpointConfig endpoint,
                                                                               QString containerId,
                                                                               Async::CancellationToken token) override;
    QCoro::Task<Monitoring::EndpointPollResult<QString>> InspectContainerAsync(Endpoints::EndpointConfig endpoint,
                                                                               QString containerId,
                                                                               Async::CancellationToken token) override;

    // How many of the newest log lines the logs command fetches, so a huge
    // log cannot exhaust memory.
    static constexpr int LogTailLines = 500;

    static const QString DemoLogText;
    static const QString DemoInspectText;

private:
    // What of a command's output is its answer: standard output alone, or
    // both streams joined in the order written (docker logs replays what a
    // container wrote to standard error on standard error).
    enum class Streams { Output, Both };

    // The demonstration answer, or the command line run on one connection.
    // A read stops at the token; an action, once sent, runs to its end.
    enum class Run { Read, Action };
    // Runs the docker command and its options with the container id after
    // "--", quoted; an empty id or one with control characters is refused.
    QCoro::Task<Monitoring::EndpointPollResult<QString>> ContainerCommandAsync(
        Endpoints::EndpointConfig endpoint, QString command, QString containerId, QString demoAnswer,
        Async::CancellationToken token, Streams streams = Streams::Output, Run run = Run::Read);
};

} // namespace Tollgard::Core::Docker
