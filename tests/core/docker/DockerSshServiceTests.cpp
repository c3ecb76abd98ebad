#include "core/docker/DockerSshService.h"

#include "tests/support/WorkloadTestBed.h"

#include <QFile>
#include "tests/support/PollFailure.h"

using namespace Tollgard::Core;
using namespace Tollgard::Core::Ssh;
using namespace Tollgard::Core::Docker;
using namespace Tollgard::Tests;
using Docker::DockerContainerState;
using Monitoring::ConnectivityState;

namespace {

const QStringList ListArguments{"ps", "--all", "--no-trunc", "--format", "{{json .}}"};
const QStringList StatsArguments{"stats", "--no-stream", "--no-trunc", "--format", "{{json .}}"};

class DockerSshServiceTest : public WorkloadServiceTest {
protected:
    void SetUp() override { InstallTool(QStringLiteral("docker")); }

    DockerSshService Service{Bed.Connector};
};

} // namespace

TEST_F(DockerSshServiceTest, ListsContainersInEveryStateWithTheirStatistics)
{
    Tool->SetAnswer("ps", {ScriptedTool::Fixture("docker/ps-all-states.jsonl")});
    Tool->SetAnswer("stats", {ScriptedTool::Fixture("docker/stats.jsonl")});

    const auto result = Wait(Service.GetContainersAsync(Endpoint, Async::CancellationToken::None()));

    ASSERT_EQ(result.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(result).toStdString();
    EXPECT_TRUE(result.Latency);
    EXPECT_EQ(Tool->Calls(), (QList<QStringList>{ListArguments, StatsArguments}));
    ASSERT_EQ(result.Data.size(), 7);
    const auto& web = result.Data[0];
    EXPECT_EQ(web.Name, "web");
    EXPECT_EQ(web.State, DockerContainerState::Running);
    EXPECT_EQ(web.CpuUsagePercent, 1.21);
    EXPECT_EQ(web.MemoryUsageBytes, 45 * 1048576);
    EXPECT_EQ(web.NetworkSentBytes, 357000000);
    EXPECT_EQ(result.Data[1].State, DockerContainerState::Exited);
    EXPECT_FALSE(result.Data[1].CpuUsagePercent);
    EXPECT_EQ(result.Data[2].State, DockerContainerState::Paused);
    EXPECT_EQ(result.Data[2].NetworkReceivedBytes, 1200);
    EXPECT_EQ(result.Data[3].State, DockerContainerState::Restarting);
    EXPECT_FALSE(result.Data[3].MemoryUsageBytes);
    for (int i = 4; i < 7; ++i) {
        EXPECT_EQ(result.Data[i].State, DockerContainerState::Unknown);
    }
}

TEST_F(DockerSshServiceTest, EmptyStatisticsSampleLeavesEveryFigureAbsent)
{
    Tool->SetAnswer("ps", {ScriptedTool::Fixture("docker/ps-all-states.jsonl")});
    Tool->SetAnswer("stats", {});

    const auto result = Wait(Service.GetContainersAsync(Endpoint, Async::CancellationToken::None()));

    ASSERT_EQ(result.State, ConnectivityState::Reachable);
    ASSERT_EQ(result.Data.size(), 7);
    for (const auto& container : result.Data) {
        EXPECT_FALSE(container.CpuUsagePercent || container.MemoryUsageBytes || container.BlockWrittenBytes);
    }
}

TEST_F(DockerSshServiceTest, FailedListingCommandsFailTheListing)
{
    const QByteArray permissionDenied =
        "permission denied while trying to connect to the Docker daemon socket at unix:///var/run/docker.sock: "
        "Get \"http://%2Fvar%2Frun%2Fdocker.sock/v1.45/containers/json?all=1\": dial unix /var/run/docker.sock: "
        "connect: permission denied\n";
    struct Case {
        const char* Name;
        ScriptedTool::Answer Ps;
        ScriptedTool::Answer Stats;
        qsizetype ExpectedCalls;
        QString ExpectedMessageStart;
    };
    const Case cases[] = {
        {"no rights to the daemon", {"", permissionDenied, 1}, {}, 1, QString::fromUtf8(permissionDenied).trimmed()},
        {"statistics exit without error text",
         {ScriptedTool::Fixture("docker/ps-all-states.jsonl")},
         {"", " \n", 2},
         2,
         SshEndpointOperations::CommandFailureMessage({{}, {}, 2})},
        {"warning before the JSON lines",
         {"WARNING: Error loading config file: /home/tgtest/.docker/config.json: permission denied\n" +
          ScriptedTool::Fixture("docker/ps-all-states.jsonl")},
         {},
         2,
         "The JSON text is malformed"},
    };
    for (const Case& c : cases) {
        InstallTool("docker");
        Tool->SetAnswer("ps", c.Ps);
        Tool->SetAnswer("stats", c.Stats);

        const auto result = Wait(Service.GetContainersAsync(Endpoint, Async::CancellationToken::None()));

        EXPECT_EQ(result.State, ConnectivityState::Unreachable) << c.Name;
        EXPECT_TRUE(result.Data.isEmpty()) << c.Name;
        EXPECT_TRUE(Tollgard::Tests::PollMessage(result).startsWith(c.ExpectedMessageStart))
            << c.Name << ": " << Tollgard::Tests::PollMessage(result).toStdString();
        EXPECT_EQ(Tool->Calls().size(), c.ExpectedCalls) << c.Name;
    }
}

TEST_F(DockerSshServiceTest, MissingDockerToolFailsWithTheShellsError)
{
    QFile::remove(s_sshd->ToolsDirectory() + QStringLiteral("/docker"));

    const auto result = Wait(Service.GetContainersAsync(Endpoint, Async::CancellationToken::None()));

    EXPECT_EQ(result.State, ConnectivityState::Unreachable);
    EXPECT_TRUE(Tollgard::Tests::PollMessage(result).contains("docker: not found"))
        << Tollgard::Tests::PollMessage(result).toStdString();
}

TEST_F(DockerSshServiceTest, ContainerIdReachesTheToolAsOneLiteralArgument)
{
    using Operation = QCoro::Task<Monitoring::EndpointPollResult<QString>> (DockerSshService::*)(
        Endpoints::EndpointConfig, QString, Async::CancellationToken);
    struct Action {
        Operation Run;
        QStringList ArgumentsBefore;
        QStringList ArgumentsAfter;
    };
    const Action actions[] = {
        {&DockerSshService::StartContainerAsync, {"start", "--"}, {}},
        {&DockerSshService::StopContainerAsync, {"stop", "--"}, {}},
        {&DockerSshService::RestartContainerAsync, {"restart", "--"}, {}},
        {&DockerSshService::GetContainerLogsAsync, {"logs", "--tail", "500", "--"}, {}},
        {&DockerSshService::InspectContainerAsync, {"inspect", "--type", "container", "--"}, {}},
    };
    // An id that starts with "-" stays an id: it comes after "--".
    const QString ids[] = {"3f4a1b2c3d4e", "it's", "with two  spaces", "'", "$(touch /tmp/pwned)`id`$HOME\\n;|&",
                           "--help",       "-f",   "‘typographic’"};
    Tool->SetDefaultAnswer({"  output kept as it is\n\n"});

    for (const Action& action : actions) {
        for (const QString& id : ids) {
            const auto result = Wait((Service.*action.Run)(Endpoint, id, Async::CancellationToken::None()));

            EXPECT_EQ(result.State, ConnectivityState::Reachable) << id.toStdString();
            EXPECT_EQ(result.Data, "  output kept as it is\n\n");
            EXPECT_EQ(Tool->Calls().last(), action.ArgumentsBefore + QStringList{id} + action.ArgumentsAfter)
                << id.toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists("/tmp/pwned"));
}

TEST_F(DockerSshServiceTest, EmptyIdsAndIdsWithControlCharactersAreRefusedBeforeConnecting)
{
    Tool->SetDefaultAnswer({"ok\n"});
    const qsizetype before = Tool->Calls().size();
    for (const QString& id : {QString(), QStringLiteral("line\nbreak"), QStringLiteral("tab\there"),
                              QStringLiteral("nul") + QChar(0), QStringLiteral("esc\x1b[2J")}) {
        const auto result = Wait(Service.StopContainerAsync(Endpoint, id, Async::CancellationToken::None()));
        EXPECT_EQ(result.State, ConnectivityState::Unreachable);
        EXPECT_EQ(Tollgard::Tests::PollKind(result), FailureKind::InvalidInput);
        EXPECT_EQ(Tollgard::Tests::PollStatement(result), UserText::Of("docker.containerIdUnusable"));
    }
    EXPECT_EQ(Tool->Calls().size(), before);
}

TEST_F(DockerSshServiceTest, UnknownContainerFailsWithTheToolsErrorText)
{
    Tool->SetDefaultAnswer({"", "Error response from daemon: No such container: nope\n", 1});

    const auto result = Wait(Service.StopContainerAsync(Endpoint, "nope", Async::CancellationToken::None()));

    EXPECT_EQ(result.State, ConnectivityState::Unreachable);
    EXPECT_EQ(Tollgard::Tests::PollMessage(result), "Error response from daemon: No such container: nope");
    EXPECT_EQ(result.Data, QString());
}

// docker logs replays what a container wrote to standard error on standard
// error: the logs keep it, and a failure still says why.
TEST_F(DockerSshServiceTest, LogsKeepWhatTheContainerWroteToStandardError)
{
    const struct {
        const char* Name;
        ScriptedTool::Answer Answer;
        ConnectivityState State;
        QString Data;
        std::optional<QString> Error;
    } cases[] = {
        {"standard error only",
         {"", "warn: disk nearly full\n", 0},
         ConnectivityState::Reachable,
         "warn: disk nearly full\n",
         std::nullopt},
        {"both", {"started\n", "warn: slow\n", 0}, ConnectivityState::Reachable, {}, std::nullopt},
        {"unknown container",
         {"", "Error response from daemon: No such container: nope\n", 1},
         ConnectivityState::Unreachable,
         {},
         QStringLiteral("Error response from daemon: No such container: nope")},
    };
    for (const auto& c : cases) {
        Tool->SetDefaultAnswer(c.Answer);
        const auto result = Wait(Service.GetContainerLogsAsync(Endpoint, "web", Async::CancellationToken::None()));
        EXPECT_EQ(result.State, c.State) << c.Name;
        if (c.Error) {
            EXPECT_EQ(Tollgard::Tests::PollMessage(result), c.Error) << c.Name;
        } else if (c.Data.isEmpty()) {
            EXPECT_TRUE(result.Data.contains("started\n") && result.Data.contains("warn: slow\n")) << c.Name;
        } else {
            EXPECT_EQ(result.Data, c.Data) << c.Name;
        }
    }
}

TEST_F(DockerSshServiceTest, HostKeyMismatchRunsNothing)
{
    Bed.Stores.SetHostKeyPin(Endpoint.Id, QStringLiteral("AAAAnotTheHostKeyAAAAAAAAAAAAAAAAAAAAAAAAAA"));

    const auto listing = Wait(Service.GetContainersAsync(Endpoint, Async::CancellationToken::None()));
    const auto start = Wait(Service.StartContainerAsync(Endpoint, "web", Async::CancellationToken::None()));

    EXPECT_EQ(listing.State, ConnectivityState::TrustMismatch);
    EXPECT_EQ(start.State, ConnectivityState::TrustMismatch);
    EXPECT_TRUE(Tool->Calls().isEmpty());
}

TEST_F(DockerSshServiceTest, DemonstrationEndpointIsAnsweredWithoutConnecting)
{
    const auto endpoint = DemoEndpoint();

    const auto listing = Wait(Service.GetContainersAsync(endpoint, Async::CancellationToken::None()));
    ASSERT_EQ(listing.State, ConnectivityState::Reachable);
    EXPECT_EQ(listing.Endpoint, endpoint);
    EXPECT_FALSE(listing.Latency);
    ASSERT_EQ(listing.Data.size(), 3);
    EXPECT_EQ(listing.Data[2].State, DockerContainerState::Exited);

    const auto start = Wait(Service.StartContainerAsync(endpoint, "x", Async::CancellationToken::None()));
    const auto stop = Wait(Service.StopContainerAsync(endpoint, "x", Async::CancellationToken::None()));
    const auto restart = Wait(Service.RestartContainerAsync(endpoint, "x", Async::CancellationToken::None()));
    const auto logs = Wait(Service.GetContainerLogsAsync(endpoint, "x", Async::CancellationToken::None()));
    const auto inspect = Wait(Service.InspectContainerAsync(endpoint, "x", Async::CancellationToken::None()));
    for (const auto* result : {&start, &stop, &restart, &logs, &inspect}) {
        EXPECT_EQ(result->State, ConnectivityState::Reachable);
        EXPECT_FALSE(result->Latency);
    }
    EXPECT_EQ(start.Data, QString());
    EXPECT_EQ(stop.Data, QString());
    EXPECT_EQ(restart.Data, QString());
    EXPECT_EQ(logs.Data, DockerSshService::DemoLogText);
    EXPECT_EQ(inspect.Data, DockerSshService::DemoInspectText);
    EXPECT_EQ(Bed.BeforeConnect.Checks, 0);
    EXPECT_TRUE(Tool->Calls().isEmpty());
}
