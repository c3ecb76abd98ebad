#include "tests/core/proxmox/ProxmoxServerFixture.h"

#include "core/proxmox/ProxmoxDemoData.h"
#include "core/proxmox/ProxmoxTaskWait.h"

#include <QElapsedTimer>
#include "tests/support/PollFailure.h"

namespace Tollgard::Core::Proxmox::Testing {
namespace {

using Kind = FakeProxmoxServer::Kind;
using Reply = FakeProxmoxServer::Reply;

class ProxmoxVeServiceTest : public ProxmoxServerTest {
protected:
    void SetUp() override
    {
        Start(Kind::Pve);
        Node = Endpoint(EndpointType::ProxmoxVe, AuthMethod::Identity);
    }
    QList<QByteArray> Targets() const
    {
        QList<QByteArray> targets;
        for (const auto& request : Server->Requests()) {
            if (request.Path() != "/api2/json/access/ticket") {
                targets.append(request.Method + ' ' + request.Target);
            }
        }
        return targets;
    }
    QByteArray LastBody() const { return Server->Requests().last().Body; }

    EndpointConfig Node;
};

TEST_F(ProxmoxVeServiceTest, NodeNamesAreEscapedAndAnEmptyListStopsEveryNodeRead)
{
    Server->SetCluster({{QStringLiteral("my node/a")}}, 0);
    Server->SetRoute("GET", "/api2/json/nodes/my%20node%2Fa/storage", Reply{200, Fixture("pve-storage.json")});
    const auto storage = WaitFor(Pve().GetStorageAsync(Node, Async::CancellationToken::None()));
    EXPECT_EQ(storage.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(storage).toStdString();
    EXPECT_EQ(Targets().last(), "GET /api2/json/nodes/my%20node%2Fa/storage");

    // A server that lets the token read neither its cluster status nor any node.
    Server->SetRoute("GET", "/api2/json/cluster/status", Reply{403, R"({"data":null})"});
    Server->SetRoute("GET", "/api2/json/nodes", Reply::Data("[]"));
    const qsizetype before = Targets().size();
    EXPECT_EQ(Tollgard::Tests::PollMessage(WaitFor(Pve().GetGuestsAsync(Node, Async::CancellationToken::None()))),
              QStringLiteral("The server reported no node."));
    EXPECT_EQ(Tollgard::Tests::PollMessage(WaitFor(Pve().GetDisksAsync(Node, Async::CancellationToken::None()))),
              QStringLiteral("The server reported no node."));
    const auto status =
        WaitFor(Pve().GetGuestStatusAsync(Node, 100, ProxmoxGuestType::Qemu, Async::CancellationToken::None()));
    EXPECT_EQ(status.State, ConnectivityState::Unreachable);
    EXPECT_EQ(Targets().size(), before + 6) << "only the cluster status and the node list, each time";
    // The version needs no node.
    EXPECT_EQ(WaitFor(Pve().GetVersionAsync(Node, Async::CancellationToken::None())).State,
              ConnectivityState::Reachable);
}

TEST_F(ProxmoxVeServiceTest, GuestListsVmsFirstAndTheVmListFailureWins)
{
    Server->SetRoute("GET", "/api2/json/nodes/pve1/qemu", Reply{200, Fixture("pve-qemu-list.json")});
    Server->SetRoute("GET", "/api2/json/nodes/pve1/lxc", Reply{200, Fixture("pve-lxc-list.json")});
    const auto guests = WaitFor(Pve().GetGuestsAsync(Node, Async::CancellationToken::None()));
    ASSERT_EQ(guests.State, ConnectivityState::Reachable);
    ASSERT_FALSE(guests.Data.Guests.isEmpty());
    EXPECT_EQ(guests.Data.Guests.first().Type, ProxmoxGuestType::Qemu);
    EXPECT_EQ(guests.Data.Guests.last().Type, ProxmoxGuestType::Lxc);
    EXPECT_TRUE(guests.Latency);

    Server->SetRoute("GET", "/api2/json/nodes/pve1/lxc", Reply{500, "lxc down"});
    EXPECT_EQ(Tollgard::Tests::PollMessage(WaitFor(Pve().GetGuestsAsync(Node, Async::CancellationToken::None()))),
              QStringLiteral("HTTP 500: lxc down"));
    Server->SetRoute("GET", "/api2/json/nodes/pve1/qemu", Reply{500, "qemu down"});
    EXPECT_EQ(Tollgard::Tests::PollMessage(WaitFor(Pve().GetGuestsAsync(Node, Async::CancellationToken::None()))),
              QStringLiteral("HTTP 500: qemu down"));
}

TEST_F(ProxmoxVeServiceTest, GuestStatusNeedsItsStatusButNotItsAddress)
{
    Server->SetRoute("GET", "/api2/json/nodes/pve1/lxc/200/status/current", Reply{200, Fixture("pve-lxc-status.json")});
    Server->SetRoute("GET", "/api2/json/nodes/pve1/lxc/200/interfaces", Reply{500, "no interfaces"});
    const auto container =
        WaitFor(Pve().GetGuestStatusAsync(Node, 200, ProxmoxGuestType::Lxc, Async::CancellationToken::None()));
    ASSERT_EQ(container.State, ConnectivityState::Reachable);
    EXPECT_FALSE(container.Data.IpAddress);
    EXPECT_FALSE(container.Data.IpFetchError);
    ASSERT_TRUE(container.Data.IpFetchFailure);
    EXPECT_EQ(container.Data.IpFetchFailure->Message, QStringLiteral("HTTP 500: no interfaces"));
    // The page words it by kind and reason, not by the English message.
    EXPECT_EQ(container.Data.IpFetchFailure->Kind, FailureKind::HostError);
    EXPECT_EQ(container.Data.IpFetchFailure->Statement,
              UserText::Reason("proxmox.reply.httpFailure", {QStringLiteral("500"), QStringLiteral("no interfaces")}));

    Server->SetRoute("GET", "/api2/json/nodes/pve1/qemu/100/status/current",
                     Reply{200, Fixture("pve-qemu-status.json")});
    Server->SetRoute("GET", "/api2/json/nodes/pve1/qemu/100/agent/network-get-interfaces",
                     Reply{200, Fixture("pve-qemu-agent-network.json")});
    const auto vm =
        WaitFor(Pve().GetGuestStatusAsync(Node, 100, ProxmoxGuestType::Qemu, Async::CancellationToken::None()));
    ASSERT_EQ(vm.State, ConnectivityState::Reachable);
    EXPECT_TRUE(vm.Data.IpAddress);
    EXPECT_FALSE(vm.Data.IpFetchError || vm.Data.IpFetchFailure);

    // A virtual machine whose agent request fails says nothing more; one whose
    // agent answered with an error gives the agent's own words.
    Server->SetRoute("GET", "/api2/json/nodes/pve1/qemu/100/agent/network-get-interfaces",
                     Reply{500, R"({"data":null,"message":"QEMU guest agent is not running\n"})"});
    const auto silent =
        WaitFor(Pve().GetGuestStatusAsync(Node, 100, ProxmoxGuestType::Qemu, Async::CancellationToken::None()));
    ASSERT_EQ(silent.State, ConnectivityState::Reachable);
    EXPECT_FALSE(silent.Data.IpAddress);
    EXPECT_FALSE(silent.Data.IpFetchError || silent.Data.IpFetchFailure);
    Server->SetRoute("GET", "/api2/json/nodes/pve1/qemu/100/agent/network-get-interfaces",
                     Reply{200, Fixture("pve-qemu-agent-unsupported.json")});
    const auto refused =
        WaitFor(Pve().GetGuestStatusAsync(Node, 100, ProxmoxGuestType::Qemu, Async::CancellationToken::None()));
    ASSERT_EQ(refused.State, ConnectivityState::Reachable);
    EXPECT_FALSE(refused.Data.IpAddress);
    EXPECT_EQ(refused.Data.IpFetchError, QStringLiteral("this feature or command is not currently supported"));
    EXPECT_FALSE(refused.Data.IpFetchFailure);

    // A status reply without its record is a failure, not an empty success.
    Server->SetRoute("GET", "/api2/json/nodes/pve1/qemu/100/status/current", Reply::Data("null"));
    const auto empty =
        WaitFor(Pve().GetGuestStatusAsync(Node, 100, ProxmoxGuestType::Qemu, Async::CancellationToken::None()));
    EXPECT_EQ(empty.State, ConnectivityState::Unreachable);
    EXPECT_EQ(Tollgard::Tests::PollMessage(empty), QStringLiteral("The server sent no guest status."));
    Server->SetRoute("GET", "/api2/json/nodes/pve1/status", Reply{200, R"({"data":null})"});
    EXPECT_EQ(Tollgard::Tests::PollMessage(WaitFor(Pve().GetNodeStatusAsync(Node, Async::CancellationToken::None()))),
              QStringLiteral("The server sent no node status."));
}

TEST_F(ProxmoxVeServiceTest, GuestConfigurationIsTheKindsConfigIndented)
{
    Server->SetRoute("GET", "/api2/json/nodes/pve1/qemu/100/config", Reply{200, Fixture("pve-qemu-config.json")});
    Server->SetRoute("GET", "/api2/json/nodes/pve1/lxc/200/config", Reply::Data(R"({"hostname":"dns","cores":1})"));
    const auto vm =
        WaitFor(Pve().GetGuestConfigAsync(Node, 100, ProxmoxGuestType::Qemu, Async::CancellationToken::None()));
    ASSERT_EQ(vm.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(vm).toStdString();
    EXPECT_TRUE(vm.Data.contains(QStringLiteral("\n  \"")));
    const auto container =
        WaitFor(Pve().GetGuestConfigAsync(Node, 200, ProxmoxGuestType::Lxc, Async::CancellationToken::None()));
    EXPECT_EQ(container.Data, QStringLiteral("{\n  \"hostname\": \"dns\",\n  \"cores\": 1\n}"));

    // Nothing to show is a failure that says so.
    for (const QByteArray& body : {QByteArray("{}"), QByteArray(R"({"data":null})")}) {
        Server->SetRoute("GET", "/api2/json/nodes/pve1/lxc/200/config", Reply{200, body});
        const auto empty =
            WaitFor(Pve().GetGuestConfigAsync(Node, 200, ProxmoxGuestType::Lxc, Async::CancellationToken::None()));
        EXPECT_EQ(empty.State, ConnectivityState::Unreachable) << body.data();
        EXPECT_EQ(Tollgard::Tests::PollMessage(empty), QStringLiteral("The server sent no guest configuration."))
            << body.data();
    }
}

// Writes build their request from values named before each suspension; a
// compiler that destroyed a temporary of the awaited expression twice showed
// here as heap corruption in optimised builds only.
TEST_F(ProxmoxVeServiceTest, GuestStartRunsWholeAndReturnsTheTask)
{
    Server->SetRoute("POST", "/api2/json/nodes/pve1/qemu/100/status/start",
                     Reply::Data(R"("UPID:pve1:1:2:3:qmstart:100:root@pam:")"));
    for (int round = 0; round < 3; ++round) {
        const auto result = WaitFor(Pve().PerformGuestActionAsync(
            Node, 100, ProxmoxGuestType::Qemu, ProxmoxGuestAction::Start, Async::CancellationToken::None()));
        EXPECT_EQ(result.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(result).toStdString();
        EXPECT_EQ(result.Data, QStringLiteral("UPID:pve1:1:2:3:qmstart:100:root@pam:"));
        EXPECT_EQ(Targets().last(), QByteArray("POST /api2/json/nodes/pve1/qemu/100/status/start"));
        EXPECT_EQ(LastBody(), QByteArray());
    }
}

TEST_F(ProxmoxVeServiceTest, ActionsSendTheirPathsAndForms)
{
    const Reply upid = Reply::Data(R"("UPID:pve1:1:2:3:x:1:root@pam:")");
    struct Case {
        std::function<PollTask<QString>()> Run;
        QByteArray Target;
        QByteArray Body;
    };
    auto& ve = Pve();
    const EndpointConfig node = Node;
    const QList<Case> cases{
        {[&] {
             return ve.PerformGuestActionAsync(node, 101, ProxmoxGuestType::Lxc, ProxmoxGuestAction::Reboot,
                                               Async::CancellationToken::None());
         },
         "POST /api2/json/nodes/pve1/lxc/101/status/reboot", ""},
        {[&] {
             return ve.PerformGuestActionAsync(node, 100, ProxmoxGuestType::Qemu, ProxmoxGuestAction::Shutdown,
                                               Async::CancellationToken::None());
         },
         "POST /api2/json/nodes/pve1/qemu/100/status/shutdown", ""},
        {[&] {
             return ve.PerformHostActionAsync(node, Host::HostPowerAction::Shutdown, Async::CancellationToken::None());
         },
         "POST /api2/json/nodes/pve1/status", "command=shutdown"},
        {[&] {
             return ve.PerformHostActionAsync(node, static_cast<Host::HostPowerAction>(7),
                                              Async::CancellationToken::None());
         },
         "POST /api2/json/nodes/pve1/status", "command=shutdown"},
        {[&] {
             return ve.MigrateGuestAsync(node, 100, ProxmoxGuestType::Qemu, QStringLiteral("pve 2"), false,
                                         Async::CancellationToken::None());
         },
         "POST /api2/json/nodes/pve1/qemu/100/migrate", "target=pve%202&online=0"},
        {[&] {
             return ve.MigrateGuestAsync(node, 200, ProxmoxGuestType::Lxc, QStringLiteral("pve2"), true,
                                         Async::CancellationToken::None());
         },
         "POST /api2/json/nodes/pve1/lxc/200/migrate", "target=pve2"},
        {[&] {
             return ve.CloneGuestAsync(node, 100, ProxmoxGuestType::Qemu, 105, QStringLiteral("web-2"), false,
                                       Async::CancellationToken::None());
         },
         "POST /api2/json/nodes/pve1/qemu/100/clone", "newid=105&name=web-2&full=0"},
        {[&] {
             return ve.CloneGuestAsync(node, 200, ProxmoxGuestType::Lxc, 205, QStringLiteral("dns-2"), true,
                                       Async::CancellationToken::None());
         },
         "POST /api2/json/nodes/pve1/lxc/200/clone", "newid=205&hostname=dns-2&full=1"},
    };
    for (const Case& c : cases) {
        Server->SetRoute("*", c.Target.mid(c.Target.indexOf(' ') + 1), upid);
        const auto result = WaitFor(c.Run());
        EXPECT_EQ(result.Data, QStringLiteral("UPID:pve1:1:2:3:x:1:root@pam:")) << c.Target.data();
        EXPECT_EQ(Targets().last(), c.Target);
        EXPECT_EQ(LastBody(), c.Body) << c.Target.data();
    }

    const qsizetype before = Targets().size();
    EXPECT_THROW(
        WaitFor(ve.PerformGuestActionAsync(node, 100, ProxmoxGuestType::Qemu, static_cast<ProxmoxGuestAction>(9),
                                           Async::CancellationToken::None())),
        ArgumentOutOfRangeError);
    EXPECT_EQ(Targets().size(), before + 1) << "the node step only";
}

TEST_F(ProxmoxVeServiceTest, ConsoleTicketsCarryTheLoginTicketAndAValidPort)
{
    Server->SetRoute("POST", "/api2/json/nodes/pve1/qemu/100/vncproxy", Reply{200, Fixture("pve-vncproxy.json")});
    const auto vnc = WaitFor(Pve().GetVncTicketAsync(Node, 100, Async::CancellationToken::None()));
    ASSERT_EQ(vnc.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(vnc).toStdString();
    EXPECT_EQ(LastBody(), "websocket=1");
    EXPECT_EQ(vnc.Data.Node, QStringLiteral("pve1"));
    EXPECT_EQ(vnc.Data.Port, 5900);
    EXPECT_EQ(vnc.Data.Ticket, QStringLiteral("PVEVNC:6553F100::c2lnbmF0dXJl"));
    EXPECT_TRUE(vnc.Data.PveAuthCookie.startsWith(QStringLiteral("PVE:root@pam:")));

    Server->SetRoute("POST", "/api2/json/nodes/pve1/lxc/200/termproxy", Reply{200, Fixture("pve-termproxy.json")});
    const auto term = WaitFor(Pve().GetTermProxyTicketAsync(Node, 200, Async::CancellationToken::None()));
    ASSERT_EQ(term.State, ConnectivityState::Reachable);
    EXPECT_EQ(term.Data.User, QStringLiteral("root@pam"));
    EXPECT_EQ(term.Data.Port, 5901);
    EXPECT_TRUE(LastBody().isEmpty());

    struct Case {
        QByteArray Data;
        QString Expected;
    };
    for (const Case& c : {
             Case{R"({"port":"59a0","ticket":"T"})", QStringLiteral("The VNC proxy reported an invalid port.")},
             Case{R"({"port":0,"ticket":"T"})", QStringLiteral("The VNC proxy reported an invalid port.")},
             Case{R"({"port":5900.5,"ticket":"T"})", QStringLiteral("The VNC proxy reported an invalid port.")},
             Case{R"({"ticket":"T"})", QStringLiteral("The VNC proxy reported an invalid port.")},
             Case{R"({"port":5900,"ticket":""})", QStringLiteral("The server sent no console ticket.")},
             Case{"null", QStringLiteral("The server sent no console ticket.")},
         }) {
        Server->SetRoute("POST", "/api2/json/nodes/pve1/qemu/100/vncproxy", Reply::Data(c.Data));
        const auto result = WaitFor(Pve().GetVncTicketAsync(Node, 100, Async::CancellationToken::None()));
        EXPECT_EQ(result.State, ConnectivityState::Unreachable) << c.Data.data();
        EXPECT_EQ(Tollgard::Tests::PollMessage(result), c.Expected) << c.Data.data();
    }
    Server->SetRoute("POST", "/api2/json/nodes/pve1/lxc/200/termproxy", Reply::Data(R"({"port":5901,"ticket":"T"})"));
    EXPECT_EQ(Tollgard::Tests::PollMessage(
                  WaitFor(Pve().GetTermProxyTicketAsync(Node, 200, Async::CancellationToken::None()))),
              QStringLiteral("The server sent no console ticket."));

    // An API-token endpoint gets as far as the proxy, then needs a login ticket.
    const EndpointConfig token = Endpoint(EndpointType::ProxmoxVe, AuthMethod::ApiKey);
    Server->SetRoute("POST", "/api2/json/nodes/pve1/qemu/100/vncproxy", Reply{200, Fixture("pve-vncproxy.json")});
    const qsizetype before = Targets().size();
    const auto refused = WaitFor(Pve().GetVncTicketAsync(token, 100, Async::CancellationToken::None()));
    EXPECT_EQ(Tollgard::Tests::PollKind(refused), FailureKind::InvalidInput);
    EXPECT_EQ(Tollgard::Tests::PollStatement(refused), Core::UserText::Of("proxmox.consoleNeedsIdentity"));
    EXPECT_EQ(Targets().size(), before + 2);
}

TEST_F(ProxmoxVeServiceTest, TaskLogAsksTheTasksOwnNodeAndVersionJoinsItsParts)
{
    Server->SetRoute("GET",
                     "/api2/json/nodes/pve2/tasks/UPID%3Apve2%3A00001%3A0002%3A66A1%3Avzdump%3A100%3Aroot%40pam%3A/log",
                     Reply{200, Fixture("pve-task-log.json")});
    const auto log = WaitFor(Pve().GetTaskLogAsync(
        Node, QStringLiteral("UPID:pve2:00001:0002:66A1:vzdump:100:root@pam:"), Async::CancellationToken::None()));
    EXPECT_EQ(log.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(log).toStdString();
    EXPECT_TRUE(Targets().last().endsWith("/log?limit=0"));

    const qsizetype before = Targets().size();
    for (const QString& text : {QString(), QStringLiteral("nocolon"), QStringLiteral("TASK:pve1:1")}) {
        EXPECT_EQ(Tollgard::Tests::PollStatement(
                      WaitFor(Pve().GetTaskLogAsync(Node, text, Async::CancellationToken::None()))),
                  Tollgard::Core::UserText::Of("proxmox.notAUpid"));
    }
    EXPECT_EQ(Targets().size(), before);

    Server->SetRoute("GET", "/api2/json/version", Reply::Data("null"));
    // None reported: no English placeholder, the page shows a missing value.
    EXPECT_EQ(WaitFor(Pve().GetVersionAsync(Node, Async::CancellationToken::None())).Data, QString());
}

TEST_F(ProxmoxVeServiceTest, SmartNamesTheDiskAsEachServerWantsIt)
{
    Server->SetRoute("GET", "/api2/json/nodes/pve1/disks/smart", Reply{200, Fixture("pve-disk-smart-ata.json")});
    EXPECT_EQ(
        WaitFor(Pve().GetDiskSmartAsync(Node, QStringLiteral("/dev/sda"), Async::CancellationToken::None())).State,
        ConnectivityState::Reachable);
    EXPECT_EQ(Targets().last(), "GET /api2/json/nodes/pve1/disks/smart?disk=%2Fdev%2Fsda");

    WaitFor(Pve().GetRecentBackupTasksAsync(Node, 10, Async::CancellationToken::None()));
    EXPECT_EQ(Targets().last(), "GET /api2/json/nodes/pve1/tasks?typefilter=vzdump&limit=10");

    Start(Kind::Pbs);
    const EndpointConfig pbs = Endpoint(EndpointType::Pbs, AuthMethod::ApiKey);
    Server->SetRoute("GET", "/api2/json/nodes/localhost/disks/smart", Reply{200, Fixture("pbs-disk-smart.json")});
    const auto smart =
        WaitFor(Pbs().GetDiskSmartAsync(pbs, QStringLiteral("/dev/sda"), Async::CancellationToken::None()));
    EXPECT_EQ(smart.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(smart).toStdString();
    EXPECT_EQ(Targets().last(), "GET /api2/json/nodes/localhost/disks/smart?disk=sda");
    WaitFor(Pbs().GetDiskSmartAsync(pbs, QStringLiteral("sdb"), Async::CancellationToken::None()));
    EXPECT_EQ(Targets().last(), "GET /api2/json/nodes/localhost/disks/smart?disk=sdb");

    WaitFor(Pbs().GetRecentBackupTasksAsync(pbs, 5, Async::CancellationToken::None()));
    EXPECT_EQ(Targets().last(), "GET /api2/json/nodes/localhost/tasks?typefilter=backup&limit=5");
    WaitFor(Pbs().GetRecentTasksAsync(pbs, 5, Async::CancellationToken::None()));
    EXPECT_EQ(Targets().last(), "GET /api2/json/nodes/localhost/tasks?limit=5");
}

// An endpoint's address names one member of a cluster: every node-scoped read
// goes to that member, whatever the order of the node list and whichever
// members are switched off.
class ProxmoxClusterTest : public ProxmoxVeServiceTest {
protected:
    void SetUp() override
    {
        ProxmoxVeServiceTest::SetUp();
        Server->SetCluster({{QStringLiteral("pve1"), false}, {QStringLiteral("pve2")}, {QStringLiteral("pve3")}}, 2);
    }
    // The nodes that node-scoped requests named, in order.
    QList<QByteArray> NodesNamed() const
    {
        QList<QByteArray> nodes;
        for (const QByteArray& target : Targets()) {
            const QByteArray prefix = "/api2/json/nodes/";
            const qsizetype at = target.indexOf(prefix);
            if (at >= 0) {
                const QByteArray rest = target.mid(at + prefix.size());
                nodes.append(rest.left(rest.indexOf('/')));
            }
        }
        return nodes;
    }
    qsizetype Resolutions() const { return Server->RequestsTo("/api2/json/cluster/status").size(); }
};

TEST_F(ProxmoxClusterTest, EveryNodeReadNamesTheMemberTheAddressBelongsTo)
{
    for (const QByteArray& resource : {"/status", "/qemu", "/lxc", "/storage", "/disks/list", "/tasks", "/disks/smart",
                                       "/qemu/100/status/current", "/qemu/100/config"}) {
        Server->SetRoute("GET", "/api2/json/nodes/pve3" + resource, Reply::Data("null"));
    }
    Server->SetRoute("*", "/api2/json/nodes/pve3/qemu/100/status/start",
                     Reply::Data(R"("UPID:pve3:1:2:3:x:1:r@pam:")"));
    Server->SetRoute("POST", "/api2/json/nodes/pve3/qemu/100/vncproxy", Reply{200, Fixture("pve-vncproxy.json")});

    EXPECT_EQ(Tollgard::Tests::PollMessage(WaitFor(Pve().GetNodeStatusAsync(Node, Async::CancellationToken::None()))),
              QStringLiteral("The server sent no node status."));
    EXPECT_EQ(WaitFor(Pve().GetGuestsAsync(Node, Async::CancellationToken::None())).State,
              ConnectivityState::Reachable);
    EXPECT_EQ(WaitFor(Pve().GetStorageAsync(Node, Async::CancellationToken::None())).State,
              ConnectivityState::Reachable);
    EXPECT_EQ(WaitFor(Pve().GetDisksAsync(Node, Async::CancellationToken::None())).State, ConnectivityState::Reachable);
    EXPECT_EQ(WaitFor(Pve().GetRecentTasksAsync(Node, 5, Async::CancellationToken::None())).State,
              ConnectivityState::Reachable);
    EXPECT_EQ(WaitFor(Pve().GetRecentBackupTasksAsync(Node, 5, Async::CancellationToken::None())).State,
              ConnectivityState::Reachable);
    WaitFor(Pve().GetDiskSmartAsync(Node, QStringLiteral("/dev/sda"), Async::CancellationToken::None()));
    WaitFor(Pve().GetGuestStatusAsync(Node, 100, ProxmoxGuestType::Qemu, Async::CancellationToken::None()));
    WaitFor(Pve().GetGuestConfigAsync(Node, 100, ProxmoxGuestType::Qemu, Async::CancellationToken::None()));
    EXPECT_EQ(WaitFor(Pve().PerformGuestActionAsync(Node, 100, ProxmoxGuestType::Qemu, ProxmoxGuestAction::Start,
                                                    Async::CancellationToken::None()))
                  .Data,
              QStringLiteral("UPID:pve3:1:2:3:x:1:r@pam:"));
    const auto vnc = WaitFor(Pve().GetVncTicketAsync(Node, 100, Async::CancellationToken::None()));
    EXPECT_EQ(vnc.Data.Node, QStringLiteral("pve3")) << Tollgard::Tests::PollMessage(vnc).toStdString();

    const QList<QByteArray> named = NodesNamed();
    EXPECT_EQ(named.size(), 13);
    EXPECT_EQ(named.count("pve3"), named.size()) << Targets().join('\n').toStdString();
    EXPECT_EQ(Resolutions(), 11) << "one resolution per read";
    EXPECT_TRUE(Server->RequestsTo("/api2/json/nodes").isEmpty()) << "the node list is not needed";
}

// The dashboard starts a poll's reads together; they resolve the node once
// between them, and the next poll resolves it again.
TEST_F(ProxmoxClusterTest, TheReadsOfOnePollResolveTheNodeOnce)
{
    Server->SetRoute("GET", "/api2/json/nodes/pve3/status", Reply{200, Fixture("pve-node-status.json")});
    Server->SetRoute("GET", "/api2/json/nodes/pve3/qemu", Reply{200, Fixture("pve-qemu-list.json")});
    Server->SetRoute("GET", "/api2/json/nodes/pve3/lxc", Reply{200, Fixture("pve-lxc-list.json")});
    Server->SetRoute("GET", "/api2/json/nodes/pve3/storage", Reply{200, Fixture("pve-storage.json")});
    const auto poll = [&] {
        auto status = Pve().GetNodeStatusAsync(Node, Async::CancellationToken::None());
        auto guests = Pve().GetGuestsAsync(Node, Async::CancellationToken::None());
        auto storage = Pve().GetStorageAsync(Node, Async::CancellationToken::None());
        EXPECT_EQ(WaitFor(std::move(status)).Data.NodeName, QStringLiteral("pve3"));
        EXPECT_EQ(WaitFor(std::move(guests)).State, ConnectivityState::Reachable);
        EXPECT_EQ(WaitFor(std::move(storage)).State, ConnectivityState::Reachable);
    };
    poll();
    EXPECT_EQ(Resolutions(), 1);
    poll();
    EXPECT_EQ(Resolutions(), 2);

    // Resolving from the node list costs its one extra request, still once.
    Server->SetRoute("GET", "/api2/json/cluster/status", Reply{501, R"({"data":null})"});
    Server->SetRoute("GET", "/api2/json/nodes/pve2/status", Reply{200, Fixture("pve-node-status.json")});
    Server->SetRoute("GET", "/api2/json/nodes/pve2/qemu", Reply{200, Fixture("pve-qemu-list.json")});
    Server->SetRoute("GET", "/api2/json/nodes/pve2/lxc", Reply{200, Fixture("pve-lxc-list.json")});
    Server->SetRoute("GET", "/api2/json/nodes/pve2/storage", Reply{200, Fixture("pve-storage.json")});
    auto status = Pve().GetNodeStatusAsync(Node, Async::CancellationToken::None());
    auto storage = Pve().GetStorageAsync(Node, Async::CancellationToken::None());
    EXPECT_EQ(WaitFor(std::move(status)).Data.NodeName, QStringLiteral("pve2"));
    EXPECT_EQ(WaitFor(std::move(storage)).State, ConnectivityState::Reachable);
    EXPECT_EQ(Resolutions(), 3);
    EXPECT_EQ(Server->RequestsTo("/api2/json/nodes").size(), 1);
}

// A read whose caller gives up does not take the others' resolution with it.
TEST_F(ProxmoxClusterTest, AReadCanceledWhileResolvingLeavesTheOthersTheirNode)
{
    Server->SetRoute("GET", "/api2/json/nodes/pve3/storage", Reply{200, Fixture("pve-storage.json")});
    Server->SetRoute("GET", "/api2/json/nodes/pve3/disks/list", Reply{200, Fixture("pve-disks.json")});
    Server->SetRoute("GET", "/api2/json/cluster/status", [](const FakeProxmoxServer::Request&) {
        Reply reply{200, Fixture("pve-cluster-status.json")};
        reply.Body.replace("pve1", "pve3");
        reply.Delay = std::chrono::milliseconds(300);
        return reply;
    });
    Async::CancellationTokenSource first;
    auto canceled = Pve().GetStorageAsync(Node, first.Token());
    auto disks = Pve().GetDisksAsync(Node, Async::CancellationToken::None());
    auto storage = Pve().GetStorageAsync(Node, Async::CancellationToken::None());
    first.Cancel();
    EXPECT_THROW(WaitFor(std::move(canceled)), Async::OperationCanceledError);
    const auto listed = WaitFor(std::move(disks));
    EXPECT_EQ(listed.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(listed).toStdString();
    EXPECT_EQ(WaitFor(std::move(storage)).State, ConnectivityState::Reachable);
    EXPECT_EQ(NodesNamed(), (QList<QByteArray>{"pve3", "pve3"}));
}

TEST_F(ProxmoxClusterTest, WithoutALocalMemberTheFirstOnlineNodeThenTheFirstEntry)
{
    Server->SetRoute("GET", "/api2/json/nodes/pve1/storage", Reply{200, Fixture("pve-storage.json")});
    Server->SetRoute("GET", "/api2/json/nodes/pve2/storage", Reply{200, Fixture("pve-storage.json")});
    struct Case {
        const char* Why;
        Reply ClusterStatus;
        QByteArray Nodes;
        QByteArray Expected;
    };
    const QByteArray members = R"([{"node":"pve1","status":"offline"},{"node":"pve2","status":"online"}])";
    const Case cases[] = {
        {"a token without the right to read the cluster status", Reply{403, R"({"data":null})"}, members, "pve2"},
        {"an older server without it", Reply{501, R"({"data":null})"}, members, "pve2"},
        {"no member marked local", Reply::Data(R"([{"type":"node","name":"pve3","local":0,"online":1}])"), members,
         "pve2"},
        {"a cluster status that does not read", Reply::Data(R"({"nodes":3})"), members, "pve2"},
        {"no node online", Reply{403, ""}, R"([{"node":"pve1","status":"offline"},{"node":"pve2","status":"unknown"}])",
         "pve1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        Server->SetRoute("GET", "/api2/json/cluster/status", c.ClusterStatus);
        Server->SetRoute("GET", "/api2/json/nodes", Reply::Data(c.Nodes));
        const auto storage = WaitFor(Pve().GetStorageAsync(Node, Async::CancellationToken::None()));
        EXPECT_EQ(storage.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(storage).toStdString();
        EXPECT_EQ(NodesNamed().last(), c.Expected);
    }
}

// Reads may fall back to a listed node; a host's power action may not: it
// acts only on the node the cluster status marks as answering, the one
// member at the endpoint's address, or the only node there is. Otherwise it
// sends nothing and says which right the token lacks.
TEST_F(ProxmoxClusterTest, HostPowerActsOnlyOnANodeKnownToBeTheEndpoints)
{
    for (const QByteArray node : {"pve1", "pve2", "pve3"}) {
        Server->SetRoute("POST", "/api2/json/nodes/" + node + "/status",
                         Reply::Data("\"UPID:" + node + ":1:2:3:srvreboot::root@pam:\""));
    }
    const QByteArray members =
        R"([{"node":"pve1","status":"online"},{"node":"pve2","status":"online"},{"node":"pve3","status":"online"}])";
    const QByteArray unmarked = R"([{"type":"cluster","name":"lab"},)"
                                R"({"type":"node","name":"pve1","ip":"192.168.1.11","local":0,"online":1},)"
                                R"({"type":"node","name":"pve2","ip":"127.0.0.1","local":0,"online":1}])";
    struct Case {
        const char* Why;
        std::optional<Reply> ClusterStatus; // none: as the cluster answers, pve3 marked local
        QByteArray Nodes;
        QByteArray Expected; // empty: refused
    };
    const Case cases[] = {
        {"the member marked local", std::nullopt, members, "pve3"},
        {"a token without the right to read the cluster status", Reply{403, R"({"data":null})"}, members, ""},
        {"an older server without it", Reply{501, R"({"data":null})"}, members, ""},
        {"no member marked, one at the endpoint's address", Reply::Data(unmarked), members, "pve2"},
        {"a refused cluster status on a standalone server", Reply{403, R"({"data":null})"},
         R"([{"node":"solo","status":"online"}])", "solo"},
    };
    Server->SetRoute("POST", "/api2/json/nodes/solo/status", Reply::Data(R"("UPID:solo:1:2:3:srvreboot::root@pam:")"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        if (c.ClusterStatus) {
            Server->SetRoute("GET", "/api2/json/cluster/status", *c.ClusterStatus);
        } else {
            Server->SetCluster({{QStringLiteral("pve1")}, {QStringLiteral("pve2")}, {QStringLiteral("pve3")}}, 2);
        }
        Server->SetRoute("GET", "/api2/json/nodes", Reply::Data(c.Nodes));
        const qsizetype before = Server->Requests().size();
        const auto result = WaitFor(
            Pve().PerformHostActionAsync(Node, Host::HostPowerAction::Restart, Async::CancellationToken::None()));
        QList<QByteArray> posted;
        for (const auto& request : Server->Requests().mid(before)) {
            if (request.Method == "POST" && request.Path() != "/api2/json/access/ticket") {
                posted.append(request.Path());
            }
        }
        if (c.Expected.isEmpty()) {
            EXPECT_EQ(result.State, ConnectivityState::Unreachable);
            EXPECT_EQ(Tollgard::Tests::PollMessage(result),
                      QStringLiteral("Nothing was sent: the server did not say which node of the cluster this "
                                     "address belongs to. Give the API token the Sys.Audit right on / so that it "
                                     "can read the cluster status."));
            EXPECT_TRUE(posted.isEmpty()) << posted.join(' ').toStdString();
        } else {
            EXPECT_EQ(result.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(result).toStdString();
            EXPECT_EQ(posted, QList<QByteArray>{"/api2/json/nodes/" + c.Expected + "/status"});
        }
    }
}

// An action's task is followed on the node in its UPID, through the task
// status resource as documented: "running" until it ends, then "stopped"
// with its exit status. The wait is bounded; a task still running then is
// reported as running. The node's task list asks for running tasks too.
TEST_F(ProxmoxClusterTest, AnActionsTaskIsFollowedToItsEnd)
{
    const QString upid = QStringLiteral("UPID:pve2:000A1B2C:0012D687:6750A1B2:qmstop:100:root@pam:");
    const QByteArray path = "/api2/json/nodes/pve2/tasks/" + QUrl::toPercentEncoding(upid) + "/status";
    int reads = 0;
    int runningFor = 2;
    Server->SetRoute("GET", path, [&](const FakeProxmoxServer::Request&) {
        const bool running = ++reads <= runningFor;
        return Reply::Data(running ? R"({"status":"running","type":"qmstop","id":"100"})"
                                   : R"j({"status":"stopped","exitstatus":"VM is locked (backup)","type":"qmstop"})j");
    });
    const ProxmoxTaskWait quick{std::chrono::seconds(20), std::chrono::milliseconds(20)};
    const auto ended = WaitFor(WaitForTaskAsync(Pve(), Node, upid, quick, Async::CancellationToken::None()));
    ASSERT_EQ(ended.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(ended).toStdString();
    EXPECT_EQ(ended.Data, (ProxmoxTaskStatus{false, QStringLiteral("VM is locked (backup)")}));
    EXPECT_EQ(reads, 3);

    reads = 0;
    runningFor = 1000;
    const auto bounded = WaitFor(WaitForTaskAsync(Pve(), Node, upid, {std::chrono::milliseconds(200), quick.Interval},
                                                  Async::CancellationToken::None()));
    EXPECT_EQ(bounded.State, ConnectivityState::Reachable);
    EXPECT_TRUE(bounded.Data.Running);
    EXPECT_GE(reads, 2);

    EXPECT_EQ(Tollgard::Tests::PollStatement(
                  WaitFor(Pve().GetTaskStatusAsync(Node, QStringLiteral("pve2:1"), Async::CancellationToken::None()))),
              Tollgard::Core::UserText::Of("proxmox.notAUpid"));

    WaitFor(Pve().GetRecentTasksAsync(Node, 5, Async::CancellationToken::None()));
    EXPECT_EQ(Targets().last(), "GET /api2/json/nodes/pve3/tasks?limit=5&source=all");
}

// A task status the node refuses for good ends the wait at once with the
// refusal, however long the wait's bound; a passing failure (5xx) is asked
// again. A login ticket refused with 401 was dropped, and the read after
// it logs in afresh, once.
TEST_F(ProxmoxClusterTest, ATaskStatusRefusedForGoodEndsTheWaitAtOnce)
{
    const QString upid = QStringLiteral("UPID:pve2:000A1B2C:0012D687:6750A1B2:qmstop:100:root@pam:");
    const QByteArray path = "/api2/json/nodes/pve2/tasks/" + QUrl::toPercentEncoding(upid) + "/status";
    const EndpointConfig token = Endpoint(EndpointType::ProxmoxVe, AuthMethod::ApiKey);
    const ProxmoxTaskWait wait{std::chrono::seconds(20), std::chrono::milliseconds(20)};
    const QByteArray denied = R"({"data":null,"message":"Permission check failed (/vms/100, VM.Audit)\n"})";
    const struct {
        int Status;
        QByteArray Body;
        bool Ticket;
        int Reads;
    } cases[] = {
        {403, denied, false, 1}, {403, denied, true, 1}, {404, R"({"data":null})", false, 1},
        {401, "", false, 1},     {401, "", true, 2},
    };
    for (const auto& c : cases) {
        int reads = 0;
        Server->SetRoute("GET", path, [&](const FakeProxmoxServer::Request&) {
            ++reads;
            return Reply{c.Status, c.Body};
        });
        const int logins = Server->LoginCount();
        const auto ended =
            WaitFor(WaitForTaskAsync(Pve(), c.Ticket ? Node : token, upid, wait, Async::CancellationToken::None()));
        const std::string label = std::to_string(c.Status) + (c.Ticket ? " with a ticket" : " with a token");
        EXPECT_EQ(ended.State, ConnectivityState::Unreachable) << label;
        EXPECT_EQ(ended.HttpStatus, c.Status) << label;
        EXPECT_EQ(reads, c.Reads) << label;
        if (c.Ticket && c.Status == 401) {
            EXPECT_EQ(Server->LoginCount(), logins + 1) << label;
        }
    }
    // The refusal as the node said it, for the page to word.
    Server->SetRoute("GET", path, Reply{403, denied});
    const auto refused = WaitFor(WaitForTaskAsync(Pve(), token, upid, wait, Async::CancellationToken::None()));
    EXPECT_EQ(Tollgard::Tests::PollKind(refused), FailureKind::HostError);
    EXPECT_EQ(
        Tollgard::Tests::PollStatement(refused),
        UserText::Reason("proxmox.reply.httpFailure", {QStringLiteral("403"), QString::fromUtf8(denied).trimmed()}));

    // Nothing to ask for: not a UPID.
    QElapsedTimer clock;
    clock.start();
    const auto notATask = WaitFor(WaitForTaskAsync(Pve(), token, QStringLiteral("pve2:1"),
                                                   {std::chrono::seconds(60), std::chrono::seconds(1)},
                                                   Async::CancellationToken::None()));
    EXPECT_EQ(Tollgard::Tests::PollStatement(notATask), UserText::Of("proxmox.notAUpid"));
    EXPECT_LT(clock.elapsed(), 30'000);

    // A node that fails inside for a while is asked until it answers.
    int reads = 0;
    Server->SetRoute("GET", path, [&](const FakeProxmoxServer::Request&) {
        return ++reads <= 2 ? Reply{503, "busy"} : Reply::Data(R"({"status":"stopped","exitstatus":"OK"})");
    });
    const auto answered = WaitFor(WaitForTaskAsync(Pve(), token, upid, wait, Async::CancellationToken::None()));
    EXPECT_EQ(answered.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(answered).toStdString();
    EXPECT_EQ(answered.Data, (ProxmoxTaskStatus{false, QStringLiteral("OK")}));
    EXPECT_EQ(reads, 3);
}

// When the server is not reached at all, the node list would not be either.
TEST_F(ProxmoxClusterTest, AFailureToReachTheServerIsNotRetriedOnTheNodeList)
{
    Stores.SetCertificatePin(Node.Id, Fingerprint(Pki().SelfSigned({QStringLiteral("elsewhere")})));
    EXPECT_EQ(WaitFor(Pve().GetDisksAsync(Node, Async::CancellationToken::None())).State,
              ConnectivityState::TrustMismatch);
    EXPECT_TRUE(Targets().isEmpty());

    UseBudgets(std::chrono::milliseconds(300), std::chrono::milliseconds(300));
    Stores.SetCertificatePin(Node.Id, Fingerprint(SelfSigned()));
    Server->SetRoute("GET", "/api2/json/cluster/status", [](const FakeProxmoxServer::Request&) {
        Reply slow{200, R"({"data":[]})"};
        slow.Delay = std::chrono::milliseconds(2000);
        return slow;
    });
    EXPECT_EQ(Tollgard::Tests::PollMessage(WaitFor(Pve().GetDisksAsync(Node, Async::CancellationToken::None()))),
              QStringLiteral("The request timed out after 0.3 seconds."));
    EXPECT_TRUE(Server->RequestsTo("/api2/json/nodes").isEmpty());
}

// A standalone server lists itself alone: its reads name it, one resolution each.
TEST_F(ProxmoxVeServiceTest, AStandaloneServerIsItsOwnNode)
{
    Server->SetCluster({{QStringLiteral("pve")}}, 0);
    Server->SetRoute("GET", "/api2/json/nodes/pve/status", Reply{200, Fixture("pve-node-status.json")});
    Server->SetRoute("GET", "/api2/json/nodes/pve/storage", Reply{200, Fixture("pve-storage.json")});
    EXPECT_EQ(WaitFor(Pve().GetNodeStatusAsync(Node, Async::CancellationToken::None())).Data.NodeName,
              QStringLiteral("pve"));
    EXPECT_EQ(WaitFor(Pve().GetStorageAsync(Node, Async::CancellationToken::None())).State,
              ConnectivityState::Reachable);
    EXPECT_EQ(Targets(), (QList<QByteArray>{"GET /api2/json/cluster/status", "GET /api2/json/nodes/pve/status",
                                            "GET /api2/json/cluster/status", "GET /api2/json/nodes/pve/storage"}));
}

TEST_F(ProxmoxVeServiceTest, DemonstrationEndpointsAreNeverContacted)
{
    EndpointConfig demo = Node;
    demo.IsDemo = true;
    EndpointConfig demoPbs = demo;
    demoPbs.Type = EndpointType::Pbs;
    EXPECT_EQ(WaitFor(Pve().GetNodeStatusAsync(demo, Async::CancellationToken::None())).Latency,
              std::chrono::milliseconds(25));
    EXPECT_EQ(WaitFor(Pbs().GetNodeStatusAsync(demoPbs, Async::CancellationToken::None())).Data.NodeName,
              QStringLiteral("localhost"));
    EXPECT_EQ(WaitFor(Pve().GetVersionAsync(demo, Async::CancellationToken::None())).Data,
              WaitFor(Pbs().GetVersionAsync(demoPbs, Async::CancellationToken::None())).Data);
    EXPECT_EQ(WaitFor(Pve().GetGuestsAsync(demo, Async::CancellationToken::None())).Data.TotalVms, 2);
    EXPECT_EQ(
        WaitFor(Pve().GetTaskLogAsync(demo, QStringLiteral("not a upid"), Async::CancellationToken::None())).State,
        ConnectivityState::Reachable);
    // Each demonstration task's log is one of its own kind: a container
    // start logs the start, a backup the backup.
    for (const auto& task : ProxmoxDemoData::ProxmoxVeRecentTasks() + ProxmoxDemoData::PbsRecentTasks()) {
        const QString log = WaitFor(Pve().GetTaskLogAsync(demo, task.Id, Async::CancellationToken::None())).Data;
        const QString type = task.Type.value_or(QString());
        const bool backup = type == QLatin1String(ProxmoxWire::PveBackupTaskType) ||
                            type == QLatin1String(ProxmoxWire::PbsBackupTaskType);
        EXPECT_EQ(log.contains(QStringLiteral("backup job")), backup) << task.Id.toStdString() << log.toStdString();
        EXPECT_TRUE(log.endsWith(QStringLiteral("TASK OK"))) << task.Id.toStdString();
        if (type == QLatin1String("vzstart")) {
            EXPECT_TRUE(log.contains(QStringLiteral("container ") + task.Target.value_or(QString())))
                << log.toStdString();
        }
    }
    EXPECT_EQ(WaitFor(Pve().GetRecentTasksAsync(demo, 10, Async::CancellationToken::None())).Data.size(), 4);
    EXPECT_EQ(WaitFor(Pve().PerformGuestActionAsync(demo, 1, ProxmoxGuestType::Qemu, static_cast<ProxmoxGuestAction>(9),
                                                    Async::CancellationToken::None()))
                  .Data,
              QString());
    EXPECT_EQ(WaitFor(Pve().GetClusterNodeNamesAsync(demo, Async::CancellationToken::None())).Data.size(), 1);
    EXPECT_EQ(WaitFor(Pve().GetNextVmIdAsync(demo, Async::CancellationToken::None())).Data, 100);
    // The page words it in the user's language, from the key.
    const auto console = WaitFor(Pve().GetVncTicketAsync(demo, 100, Async::CancellationToken::None()));
    EXPECT_EQ(Tollgard::Tests::PollKind(console), FailureKind::InvalidInput);
    EXPECT_EQ(Tollgard::Tests::PollStatement(console), Core::UserText::Of("proxmox.noDemoConsole"));
    EXPECT_EQ(WaitFor(Pbs().GetDatastoresAsync(demoPbs, Async::CancellationToken::None())).Data.size(), 1);
    EXPECT_TRUE(Server->Requests().isEmpty());
}

class PbsServiceTest : public ProxmoxServerTest {
protected:
    void SetUp() override
    {
        Start(Kind::Pbs);
        Backup = Endpoint(EndpointType::Pbs, AuthMethod::ApiKey);
        Server->SetRoute("GET", "/api2/json/admin/datastore",
                         Reply::Data(R"([{"store":"store 1"},{"store":"b/c"},{"store":"third"}])"));
        for (const QByteArray path :
             {"/api2/json/admin/datastore/store%201/status", "/api2/json/admin/datastore/b%2Fc/status",
              "/api2/json/admin/datastore/third/status"}) {
            Server->SetRoute("GET", path, Reply{200, Fixture("pbs-datastore-status.json")});
        }
    }
    EndpointConfig Backup;
};

TEST_F(PbsServiceTest, DatastoresKeepListOrderAndLeaveOutUnreadableOnes)
{
    const auto all = WaitFor(Pbs().GetDatastoresAsync(Backup, Async::CancellationToken::None()));
    ASSERT_EQ(all.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(all).toStdString();
    ASSERT_EQ(all.Data.size(), 3);
    EXPECT_EQ(all.Data[1].Name, QStringLiteral("b/c"));
    EXPECT_EQ(all.Data[0].TotalBytes, 4398046511104);
    EXPECT_TRUE(all.Latency);

    Server->SetRoute("GET", "/api2/json/admin/datastore/b%2Fc/status", Reply{500, "busy"});
    Server->SetRoute("GET", "/api2/json/admin/datastore/third/status", Reply::Data(R"({"total":10})"));
    const auto some = WaitFor(Pbs().GetDatastoresAsync(Backup, Async::CancellationToken::None()));
    ASSERT_EQ(some.Data.size(), 2);
    EXPECT_EQ(some.Data[0].Name, QStringLiteral("store 1"));
    EXPECT_EQ(some.Data[1].Name, QStringLiteral("third"));
    EXPECT_EQ(some.Data[1].UsedBytes, 0);

    Server->SetRoute("GET", "/api2/json/admin/datastore/third/status", Reply::Data("null"));
    EXPECT_EQ(WaitFor(Pbs().GetDatastoresAsync(Backup, Async::CancellationToken::None())).Data.size(), 1);
}

TEST_F(PbsServiceTest, WhenNoDatastoreStatusCanBeReadThatIsTheFailure)
{
    for (const QByteArray path :
         {"/api2/json/admin/datastore/store%201/status", "/api2/json/admin/datastore/b%2Fc/status",
          "/api2/json/admin/datastore/third/status"}) {
        Server->SetRoute("GET", path, Reply{403, "no access"});
    }
    const auto result = WaitFor(Pbs().GetDatastoresAsync(Backup, Async::CancellationToken::None()));
    EXPECT_EQ(result.State, ConnectivityState::Unreachable);
    EXPECT_EQ(Tollgard::Tests::PollMessage(result), QStringLiteral("HTTP 403: no access"));

    Server->SetRoute("GET", "/api2/json/admin/datastore", Reply::Data("[]"));
    const auto empty = WaitFor(Pbs().GetDatastoresAsync(Backup, Async::CancellationToken::None()));
    EXPECT_EQ(empty.State, ConnectivityState::Reachable);
    EXPECT_TRUE(empty.Data.isEmpty());

    Stores.SetCertificatePin(Backup.Id, Fingerprint(Pki().SelfSigned({QStringLiteral("elsewhere")})));
    const qsizetype before = Server->Requests().size();
    EXPECT_EQ(WaitFor(Pbs().GetDatastoresAsync(Backup, Async::CancellationToken::None())).State,
              ConnectivityState::TrustMismatch);
    EXPECT_EQ(Server->Requests().size(), before);
}

// Both servers list a disk's partitions only when asked to.
TEST_F(PbsServiceTest, DiskListsAskForPartitionsOnBothServers)
{
    Server->SetRoute("GET", "/api2/json/nodes/localhost/disks/list", Reply{200, Fixture("pbs-disks.json")});
    const auto backup = WaitFor(Pbs().GetDisksAsync(Backup, Async::CancellationToken::None()));
    EXPECT_EQ(backup.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(backup).toStdString();
    EXPECT_EQ(Server->Requests().last().Target.toStdString(),
              "/api2/json/nodes/localhost/disks/list?include-partitions=1");

    Start(Kind::Pve);
    const EndpointConfig node = Endpoint(EndpointType::ProxmoxVe, AuthMethod::ApiKey);
    Server->SetRoute("GET", "/api2/json/nodes/pve1/disks/list", Reply{200, Fixture("pve-disks.json")});
    const auto ve = WaitFor(Pve().GetDisksAsync(node, Async::CancellationToken::None()));
    EXPECT_EQ(ve.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(ve).toStdString();
    EXPECT_EQ(Server->Requests().last().Target.toStdString(), "/api2/json/nodes/pve1/disks/list?include-partitions=1");
}

} // namespace
} // namespace Tollgard::Core::Proxmox::Testing
