#include "core/docker/DockerSshService.h"

#include "core/docker/DockerDemoData.h"
#include "core/docker/DockerOutputParser.h"
#include "core/ssh/PosixShell.h"

#include <QDateTime>

#include <algorithm>

namespace Tollgard::Core::Docker {

using Ssh::SshClient;
using Ssh::SshEndpointOperations;
namespace PosixShell = Ssh::PosixShell;

namespace {

using Containers = QList<Docker::DockerContainerSummary>;

// Every container, running or not, and one statistics sample that ends by
// itself; both one JSON object per line.
constexpr QLatin1StringView ListCommand{"docker ps --all --no-trunc --format '{{json .}}'"};
constexpr QLatin1StringView StatsCommand{"docker stats --no-stream --no-trunc --format '{{json .}}'"};

QCoro::Task<Containers> ListContainers(SshClient& client, Async::CancellationToken token)
{
    const QString listing = co_await SshEndpointOperations::RunCommandRequireSuccessAsync(client, ListCommand, token);
    const QString statistics =
        co_await SshEndpointOperations::RunCommandRequireSuccessAsync(client, StatsCommand, token);
    co_return Docker::DockerOutputParser::Parse(listing, statistics);
}

// A command whose standard error was joined into its standard output: the
// output when it succeeded; otherwise its last line, where docker says why.
QCoro::Task<QString> RunJoinedAsync(SshClient& client, QString command, Async::CancellationToken token)
{
    const Ssh::SshCommandResult result =
        co_await SshEndpointOperations::ExecuteAsync(client, std::move(command), std::move(token));
    const QString output = QString::fromUtf8(result.StandardOutput);
    if (result.ExitStatus == 0) {
        co_return output;
    }
    const QString reason = output.trimmed().section(QLatin1Char('\n'), -1).trimmed();
    throw Ssh::SshError(FailureKind::HostError,
                        reason.isEmpty() ? SshEndpointOperations::CommandFailureMessage(result) : reason);
}

} // namespace

const QString DockerSshService::DemoLogText =
    QStringLiteral("2024-05-02T09:14:07.118Z  INFO  Starting web server on 0.0.0.0:8080\n"
                   "2024-05-02T09:14:07.241Z  INFO  Connected to database at db:5432\n"
                   "2024-05-02T09:14:08.003Z  INFO  Ready to accept connections\n"
                   "2024-05-02T09:20:41.512Z  INFO  GET /health 200 1.2ms\n"
                   "2024-05-02T09:25:13.877Z  WARN  Slow request: GET /api/reports 1840ms\n"
                   "2024-05-02T09:30:41.509Z  INFO  GET /health 200 0.9ms\n");

const QString DockerSshService::DemoInspectText = QStringLiteral(R"([
    {
        "Id": "demo-web",
        "Name": "/web",
        "State": {
            "Status": "running",
            "Running": true,
            "Paused": false,
            "Restarting": false,
            "ExitCode": 0,
            "StartedAt": "2024-05-02T09:14:06.981Z"
        },
        "Image": "nginx:1.25",
        "RestartCount": 0,
        "HostConfig": {
            "RestartPolicy": { "Name": "unless-stopped", "MaximumRetryCount": 0 },
            "Memory": 536870912
        },
        "Config": {
            "Hostname": "web",
            "Env": [ "NGINX_VERSION=1.25.4" ],
            "ExposedPorts": { "80/tcp": {} }
        },
        "NetworkSettings": {
            "Ports": { "80/tcp": [ { "HostIp": "0.0.0.0", "HostPort": "8080" } ] }
        }
    }
]
)");

DockerSshService::DockerSshService(Ssh::ISshConnector& connector) : Ssh::SshServiceBase(connector) {}

QCoro::Task<Monitoring::EndpointPollResult<Containers>> DockerSshService::GetContainersAsync(
    Endpoints::EndpointConfig endpoint, Async::CancellationToken token)
{
    if (endpoint.IsDemo) {
        co_return Monitoring::DemoAnswer(std::move(endpoint), DockerDemoData::Containers());
    }
    SshEndpointOperations::Work<Containers> work = ListContainers;
    co_return co_await RunAsync<Containers>(std::move(endpoint), std::move(work), std::move(token));
}

QCoro::Task<Monitoring::EndpointPollResult<QString>> DockerSshService::StartContainerAsync(
    Endpoints::EndpointConfig endpoint, QString containerId, Async::CancellationToken token)
{
    return ContainerCommandAsync(std::move(endpoint), QStringLiteral("docker start"), std::move(containerId), QString(),
                                 std::move(token), Streams::Output, Run::Action);
}

QCoro::Task<Monitoring::EndpointPollResult<QString>> DockerSshService::StopContainerAsync(
    Endpoints::EndpointConfig endpoint, QString containerId, Async::CancellationToken token)
{
    return ContainerCommandAsync(std::move(endpoint), QStringLiteral("docker stop"), std::move(containerId), QString(),
                                 std::move(token), Streams::Output, Run::Action);
}

QCoro::Task<Monitoring::EndpointPollResult<QString>> DockerSshService::RestartContainerAsync(
    Endpoints::EndpointConfig endpoint, QString containerId, Async::CancellationToken token)
{
    return ContainerCommandAsync(std::move(endpoint), QStringLiteral("docker restart"), std::move(containerId),
                                 QString(), std::move(token), Streams::Output, Run::Action);
}

QCoro::Task<Monitoring::EndpointPollResult<QString>> DockerSshService::GetContainerLogsAsync(
    Endpoints::EndpointConfig endpoint, QString containerId, Async::CancellationToken token)
{
    return ContainerCommandAsync(std::move(endpoint), QStringLiteral("docker logs --tail %1").arg(LogTailLines),
                                 std::move(containerId), DemoLogText, std::move(token), Streams::Both);
}

QCoro::Task<Monitoring::EndpointPollResult<QString>> DockerSshService::InspectContainerAsync(
    Endpoints::EndpointConfig endpoint, QString containerId, Async::CancellationToken token)
{
    return ContainerCommandAsync(std::move(endpoint), QStringLiteral("docker inspect --type container"),
                                 std::move(containerId), DemoInspectText, std::move(token));
}

QCoro::Task<Monitoring::EndpointPollResult<QString>> DockerSshService::ContainerCommandAsync(
    Endpoints::EndpointConfig endpoint, QString command, QString containerId, QString demoAnswer,
    Async::CancellationToken token, Streams streams, Run run)
{
    if (endpoint.IsDemo) {
        co_return Monitoring::DemoAnswer(std::move(endpoint), std::move(demoAnswer));
    }
    // An id is a name or a hexadecimal id: nothing to send when it is empty or
    // holds control characters (a line break would end the command line).
    const bool unusable = containerId.isEmpty() || std::any_of(containerId.cbegin(), containerId.cend(), [](QChar c) {
                              return c.category() == QChar::Other_Control;
                          });
    if (unusable) {
        co_return Monitoring::EndpointPollResult<QString>::Failed(
            std::move(endpoint), QDateTime::currentDateTimeUtc(),
            Failure(FailureKind::InvalidInput, UserText::Of("docker.containerIdUnusable")));
    }
    // After "--" an id that starts with "-" is an id, never an option.
    QString commandLine = command + QStringLiteral(" -- ") + PosixShell::Quote(containerId);
    if (run == Run::Action) {
        co_return co_await RunActionRequiringSuccessAsync(std::move(endpoint), std::move(commandLine),
                                                          std::move(token));
    }
    if (streams == Streams::Output) {
        co_return co_await RunRequiringSuccessAsync(std::move(endpoint), std::move(commandLine), std::move(token));
    }
    // Named before the co_await: a lambda temporary inside it is a trap.
    SshEndpointOperations::Work<QString> work =
        [line = commandLine + QStringLiteral(" 2>&1")](SshClient& client, Async::CancellationToken workToken) {
            return RunJoinedAsync(client, line, std::move(workToken));
        };
    co_return co_await RunAsync<QString>(std::move(endpoint), std::move(work), std::move(token));
}

} // namespace Tollgard::Core::Docker
