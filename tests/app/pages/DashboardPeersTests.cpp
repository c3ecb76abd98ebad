// The dashboard against real peers on loopback: sshd for a Linux host, the
// fake Proxmox API for a VE node and a Backup Server, FreeRDP's shadow server
// for an RDP-only host, and a closed port.
#include "app/framework/Failure.h"
#include "app/pages/dashboard/DashboardCards.h"
#include "app/pages/dashboard/DashboardViewModel.h"
#include "core/async/BlockingPool.h"
#include "core/async/WaitFor.h"
#include "core/docker/DockerSshService.h"
#include "core/host/HostStatsSshService.h"
#include "core/tls/CertificateFingerprint.h"
#include "tests/app/pages/DashboardFakes.h"
#include "tests/support/FakeProxmoxServer.h"
#include "tests/support/FreeRdpShadowServer.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedTool.h"
#include "tests/support/SshTestBed.h"
#include "tests/support/TestPki.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace Tollgard;
using namespace std::chrono_literals;
using App::Pages::DashboardViewModel;
using App::Pages::EndpointRowViewModel;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;

namespace {

// The Linux statistics and containers go through the SSH test bed's
// connector, whose stores hold the fixture's credential and pinned host key;
// everything else is the composed services.
struct PeerSsh {
    Tests::SshTestBed ssh;
    Core::Host::HostStatsSshService linux{ssh.Connector};
    Core::Docker::DockerSshService docker{ssh.Connector};
};

struct PeerBed : PeerSsh, Tests::DashboardHarness {
    PeerBed() : Tests::DashboardHarness(linux, docker, nullptr, Options()) {}
    static DashboardViewModel::Options Options()
    {
        DashboardViewModel::Options options;
        options.PollTimeout = 20s;
        return options;
    }
    bool Polled(const QUuid& id) const
    {
        auto* row = Row(id);
        return row && row->HasPolledOnce();
    }
    // Reloads and waits until every row has answered this round.
    void Cycle()
    {
        Core::Async::WaitFor(dashboard->ReloadAsync());
        ASSERT_TRUE(Tests::Eventually([&] {
            const auto rows = Rows();
            return std::none_of(rows.begin(), rows.end(),
                                [](auto* row) { return row->PollInFlight || !row->HasPolledOnce(); });
        }));
    }
};

QByteArray ProxmoxFixture(const char* name)
{
    QFile file(QStringLiteral(TOLLGARD_FIXTURES_DIR "/proxmox/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int Nproc()
{
    QProcess process;
    process.start(QStringLiteral("nproc"), {});
    process.waitForFinished();
    return process.readAllStandardOutput().trimmed().toInt();
}

} // namespace

// A Linux host shows its gauges with the machine's core count; once its host
// key changes the card says so and the online tile drops by one.
TEST(DashboardPeersTest, LinuxHostOverSshAndAChangedHostKey)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = Tests::SshdFixture::Start();
    ASSERT_TRUE(sshd);
    PeerBed bed;
    auto host = bed.ssh.PasswordEndpoint(*sshd);
    Core::Async::WaitFor(bed.ssh.Stores.HostKeys.SaveFingerprintAsync(host.Id, sshd->HostKeyFingerprint()));
    auto demo = EndpointConfig::Create(EndpointType::Ssh, QStringLiteral("demo"), QStringLiteral("demo.lan"), {});
    demo.IsDemo = true;
    bed.store.Endpoints = {host, demo};
    bed.navigator->SetWindowShown(true);
    ASSERT_TRUE(Tests::Eventually([&] { return bed.Polled(host.Id) && bed.Polled(demo.Id); }));

    auto* row = bed.Row(host.Id);
    ASSERT_TRUE(row->IsCardVisible()) << row->FallbackText().toStdString();
    EXPECT_TRUE(row->ShowGaugeRow());
    EXPECT_TRUE(row->HasLoadGauge());
    EXPECT_EQ(row->Card()->CoresText,
              Nproc() == 1 ? QStringLiteral("1 core") : QStringLiteral("%1 cores").arg(Nproc()));
    EXPECT_TRUE(row->LatencyText().endsWith(" ms"));
    EXPECT_EQ(bed.dashboard->OnlineCount(), 2);

    sshd->RestartWithNewHostKey();
    bed.Cycle();
    EXPECT_TRUE(row->IsFallbackVisible());
    EXPECT_TRUE(row->FallbackText().startsWith("The host's identity differs")) << row->FallbackText().toStdString();
    EXPECT_EQ(row->FallbackTone(), App::Theme::Tone::Warning);
    EXPECT_EQ(bed.dashboard->OnlineCount(), 1);
}

// A Proxmox VE node and a Backup Server against the fake API.
TEST(DashboardPeersTest, ProxmoxNodeAndBackupServer)
{
    Tests::TestPki pki;
    const auto identity = pki.SelfSigned({QStringLiteral("pve.test")});
    PeerBed bed;
    const Core::Credentials::IdentityCredential login{QUuid::createUuid(), QStringLiteral("root"),
                                                      QStringLiteral("root@pam"), QStringLiteral("s3cret")};
    Core::Async::WaitFor(bed.services.Stores.Credentials->AddIdentityAsync(login));
    using Reply = Tests::FakeProxmoxServer::Reply;
    Tests::FakeProxmoxServer pve(Tests::FakeProxmoxServer::Kind::Pve, identity);
    Tests::FakeProxmoxServer pbs(Tests::FakeProxmoxServer::Kind::Pbs, identity);
    for (auto* server : {&pve, &pbs}) {
        server->AddUser(login.Username, login.Password);
    }
    // The address names the third member of a cluster whose first is off.
    pve.SetCluster({{QStringLiteral("pve1"), false}, {QStringLiteral("pve2")}, {QStringLiteral("pve3")}}, 2);
    pve.SetRoute("GET", "/api2/json/nodes/pve3/status", Reply{200, ProxmoxFixture("pve-node-status.json")});
    pve.SetRoute("GET", "/api2/json/nodes/pve3/qemu", Reply{200, ProxmoxFixture("pve-qemu-list.json")});
    pve.SetRoute("GET", "/api2/json/nodes/pve3/lxc", Reply{200, ProxmoxFixture("pve-lxc-list.json")});
    pve.SetRoute("GET", "/api2/json/nodes/pve3/storage", Reply{200, ProxmoxFixture("pve-storage.json")});
    pbs.SetRoute("GET", "/api2/json/nodes/localhost/status", Reply{200, ProxmoxFixture("pbs-node-status.json")});
    pbs.SetRoute("GET", "/api2/json/admin/datastore", Reply{500, "{}"});

    const auto node = EndpointConfig::Create(EndpointType::ProxmoxVe, QStringLiteral("pve"), pve.BaseUrl(),
                                             {Core::Endpoints::AuthMethod::Identity, login.Id});
    const auto backup = EndpointConfig::Create(EndpointType::Pbs, QStringLiteral("pbs"), pbs.BaseUrl(),
                                               {Core::Endpoints::AuthMethod::Identity, login.Id});
    for (const auto& endpoint : {node, backup}) {
        Core::Async::WaitFor(bed.services.Stores.CertificateTrust->SaveFingerprintAsync(
            endpoint.Id, Core::Tls::CertificateFingerprint::Compute(identity.Certificate)));
    }
    bed.store.Endpoints = {node, backup};
    bed.navigator->SetWindowShown(true);
    ASSERT_TRUE(Tests::Eventually([&] { return bed.Polled(node.Id) && bed.Polled(backup.Id); }));

    auto* pveRow = bed.Row(node.Id);
    ASSERT_TRUE(pveRow->IsCardVisible()) << pveRow->FallbackText().toStdString();
    EXPECT_EQ(pveRow->Card()->CoresText, "16 cores");
    EXPECT_TRUE(pveRow->HasStorage());
    EXPECT_TRUE(pveRow->ShowContainers());
    EXPECT_TRUE(pveRow->ContainersText().startsWith("VMs ")) << pveRow->ContainersText().toStdString();
    // The poll's three reads shared one look at the cluster status.
    EXPECT_EQ(pve.RequestsTo("/api2/json/cluster/status").size(), 1);
    EXPECT_TRUE(pve.RequestsTo("/api2/json/nodes").isEmpty());

    // The datastore list fails: the card stands, without a storage line.
    auto* pbsRow = bed.Row(backup.Id);
    ASSERT_TRUE(pbsRow->IsCardVisible()) << pbsRow->FallbackText().toStdString();
    EXPECT_FALSE(pbsRow->HasStorage());
    EXPECT_FALSE(pbsRow->ShowContainers());
    EXPECT_EQ(bed.dashboard->OnlineCount(), 2);

    // The next poll looks again, once.
    bed.Cycle();
    EXPECT_EQ(pve.RequestsTo("/api2/json/cluster/status").size(), 2);
    EXPECT_TRUE(bed.Row(node.Id)->IsCardVisible()) << bed.Row(node.Id)->FallbackText().toStdString();
}

// An RDP-only host on a port of its own shows that port and a latency; a
// closed port shows the failure within the probe's bound.
TEST(DashboardPeersTest, RdpOnlyHostAndClosedPort)
{
    TOLLGARD_REQUIRE_FREERDP();
    Tests::FreeRdpShadowServer::Options options;
    options.Nla = false;
    auto server = Tests::FreeRdpShadowServer::Start(options);
    ASSERT_TRUE(server);
    PeerBed bed;
    const auto desk = EndpointConfig::Create(EndpointType::WindowsRdp, QStringLiteral("desk"),
                                             QStringLiteral("127.0.0.1:%1").arg(server->Port()), {});
    const Tests::RefusingPort refusing;
    const auto closed = EndpointConfig::Create(EndpointType::WindowsRdp, QStringLiteral("closed"),
                                               QStringLiteral("127.0.0.1:%1").arg(refusing.Port()), {});
    bed.store.Endpoints = {desk, closed};
    bed.navigator->SetWindowShown(true);
    ASSERT_TRUE(Tests::Eventually([&] { return bed.Polled(desk.Id) && bed.Polled(closed.Id); }));
    auto* row = bed.Row(desk.Id);
    ASSERT_TRUE(row->IsCardVisible()) << row->FallbackText().toStdString();
    EXPECT_EQ(row->MinimalTitle(), QStringLiteral("RDP on port %1").arg(server->Port()));
    EXPECT_TRUE(row->LatencyText().endsWith(" ms"));
    auto* refused = bed.Row(closed.Id);
    EXPECT_TRUE(refused->IsFallbackVisible());
    EXPECT_TRUE(refused->FallbackText().startsWith("The connection was refused"))
        << refused->FallbackText().toStdString();
    EXPECT_EQ(bed.dashboard->OnlineCount(), 1);
}

// A dashboard hidden while its polls run cancels them and starts no more: the
// fake node hears nothing after the page hid, however many refresh intervals
// pass, and the cancelled poll lands nowhere.
TEST(DashboardPeersTest, HiddenDashboardStopsPolling)
{
    Tests::TestPki pki;
    const auto identity = pki.SelfSigned({QStringLiteral("pve.test")});
    Tests::SshTestBed ssh;
    Core::Host::HostStatsSshService linux{ssh.Connector};
    Core::Docker::DockerSshService docker{ssh.Connector};
    DashboardViewModel::Options options;
    options.MinimumRefresh = 1s;
    Tests::DashboardHarness bed(linux, docker, nullptr, options);
    Core::Async::WaitFor(bed.services.Stores.Settings->SetDashboardRefreshSecondsAsync(1));
    const Core::Credentials::IdentityCredential login{QUuid::createUuid(), QStringLiteral("root"),
                                                      QStringLiteral("root@pam"), QStringLiteral("s3cret")};
    Core::Async::WaitFor(bed.services.Stores.Credentials->AddIdentityAsync(login));
    using Reply = Tests::FakeProxmoxServer::Reply;
    Tests::FakeProxmoxServer pve(Tests::FakeProxmoxServer::Kind::Pve, identity);
    pve.AddUser(login.Username, login.Password);
    // The node's name comes after a second, when the page has hidden: a poll
    // that went on would then ask for the node's status, guests and storage.
    Reply nodes{200, ProxmoxFixture("pve-nodes.json")};
    nodes.Delay = 1500ms;
    pve.SetRoute("GET", "/api2/json/nodes", nodes);
    Reply cluster{200, R"({"data":[{"type":"node","name":"pve1","local":1,"online":1}]})"};
    cluster.Delay = 1500ms;
    pve.SetRoute("GET", "/api2/json/cluster/status", cluster);
    for (const char* path : {"/api2/json/nodes/pve1/status", "/api2/json/nodes/pve1/qemu", "/api2/json/nodes/pve1/lxc",
                             "/api2/json/nodes/pve1/storage"}) {
        pve.SetRoute("GET", path, Reply{200, ProxmoxFixture("pve-node-status.json")});
    }
    const auto node = EndpointConfig::Create(EndpointType::ProxmoxVe, QStringLiteral("pve"), pve.BaseUrl(),
                                             {Core::Endpoints::AuthMethod::Identity, login.Id});
    Core::Async::WaitFor(bed.services.Stores.CertificateTrust->SaveFingerprintAsync(
        node.Id, Core::Tls::CertificateFingerprint::Compute(identity.Certificate)));
    bed.store.Endpoints = {node};
    bed.navigator->SetWindowShown(true);

    // The poll asks for the node's name; hide the page while it waits.
    ASSERT_TRUE(Tests::Eventually([&] { return pve.Requests().size() > pve.LoginCount(); }));
    bed.navigator->Push(std::make_unique<Tests::BlankPage>());
    Tests::Wait(200ms);
    const auto seen = pve.Requests().size();
    Tests::Wait(3500ms);

    EXPECT_EQ(pve.Requests().size(), seen);
    auto* row = bed.Row(node.Id);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->HasPolledOnce());
    EXPECT_FALSE(row->PollInFlight);
}

// Hung peers beside a healthy one, over several refreshes: a host whose
// `docker` never returns and one whose SSH session process stops while
// `docker` runs still show their statistics, with the container line
// unavailable once its grace has passed; the healthy host shows its
// containers; and no pool thread or remote `docker` is left waiting.
TEST(DashboardPeersTest, HungDockerCostsOnlyItsContainerLine)
{
    TOLLGARD_REQUIRE_SSHD();
    QTemporaryDir pids;
    QFile::setPermissions(pids.path(), QFileDevice::Permissions(0x7777));
    const QString hungPids = pids.filePath(QStringLiteral("hung"));
    const QString stoppedPids = pids.filePath(QStringLiteral("stopped"));
    Tests::SshdFixture::Options withTools;
    withTools.FakeToolsFirstInPath = true;
    auto hung = Tests::SshdFixture::Start(withTools);
    auto stopping = Tests::SshdFixture::Start(withTools);
    auto healthy = Tests::SshdFixture::Start(withTools);
    ASSERT_TRUE(hung && stopping && healthy);
    hung->WriteTool(QStringLiteral("docker"),
                    QStringLiteral("#!/bin/sh\necho $$ >> %1\nexec sleep 300\n").arg(hungPids));
    // The nearest sshd above the shells is the session's sshd process:
    // stopping it leaves the connection up and silent.
    stopping->WriteTool(QStringLiteral("docker"),
                        QStringLiteral("#!/bin/sh\nsession=$PPID\nwhile [ \"$(cat /proc/$session/comm)\" != sshd ]; do "
                                       "session=$(cut -d' ' -f4 /proc/$session/stat); done\n"
                                       "echo \"$session $$\" >> %1\nkill -STOP \"$session\"\nexec sleep 300\n")
                            .arg(stoppedPids));
    healthy->WriteTool(QStringLiteral("docker"), QStringLiteral("#!/bin/sh\nexit 0\n"));

    PeerSsh ssh;
    DashboardViewModel::Options options = PeerBed::Options();
    options.ContainersGrace = 1s;
    Tests::DashboardHarness bed(ssh.linux, ssh.docker, nullptr, options);
    const auto hungHost = ssh.ssh.PasswordEndpoint(*hung);
    const auto stoppingHost = ssh.ssh.PasswordEndpoint(*stopping);
    const auto healthyHost = ssh.ssh.PasswordEndpoint(*healthy);
    bed.store.Endpoints = {hungHost, stoppingHost, healthyHost};
    const int threadsBefore = Core::Async::SshThreadPool().activeThreadCount();
    bed.navigator->SetWindowShown(true);

    auto cycleDone = [&] {
        const auto rows = bed.Rows();
        return rows.size() == 3 && std::none_of(rows.begin(), rows.end(),
                                                [](auto* row) { return row->PollInFlight || !row->HasPolledOnce(); });
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QElapsedTimer clock;
        clock.start();
        if (round > 0) {
            Core::Async::WaitFor(bed.dashboard->ReloadAsync());
        }
        ASSERT_TRUE(Tests::Eventually(cycleDone));
        EXPECT_LT(clock.elapsed(), 10'000);
        for (const auto& [id, containers] :
             {std::pair{hungHost.Id, "Docker unavailable"}, std::pair{stoppingHost.Id, "Docker unavailable"},
              std::pair{healthyHost.Id, "No containers"}}) {
            auto* row = bed.Row(id);
            ASSERT_TRUE(row);
            EXPECT_TRUE(row->IsCardVisible()) << row->FallbackText().toStdString();
            EXPECT_EQ(row->ContainersText(), QString::fromLatin1(containers));
        }
    }
    bed.navigator->Push(std::make_unique<Tests::BlankPage>());

    EXPECT_TRUE(Tests::Eventually([&] { return Core::Async::SshThreadPool().activeThreadCount() <= threadsBefore; }))
        << Core::Async::SshThreadPool().activeThreadCount();
    // The stopped sessions cannot pass on a signal: end them and their shells here.
    QFile stopped(stoppedPids);
    ASSERT_TRUE(stopped.open(QIODevice::ReadOnly));
    for (const QByteArray& line : stopped.readAll().split('\n')) {
        for (const QByteArray& pid : line.split(' ')) {
            if (pid.toLongLong() > 0) {
                ::kill(static_cast<pid_t>(pid.toLongLong()), SIGKILL);
            }
        }
    }
    QFile hungFile(hungPids);
    ASSERT_TRUE(hungFile.open(QIODevice::ReadOnly));
    const auto hungList = hungFile.readAll().trimmed().split('\n');
    EXPECT_GE(hungList.size(), 3);
    for (const QByteArray& pid : hungList) {
        EXPECT_TRUE(Tests::Eventually([&] {
            return !QFile::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid));
        })) << "remote docker "
            << pid.toStdString();
    }
}

// A host whose sshd stops answering behind a green card. Paused (new
// connections accepted and never answered) the card turns overdue within the
// overdue mark, keeping its figures, and shows the failure once the connect
// gives up; ended, the next poll is refused and shows the failure at once,
// never the green dot of the last answer.
TEST(DashboardPeersTest, AStoppedSshdLeavesTheGreenDot)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = Tests::SshdFixture::Start();
    ASSERT_TRUE(sshd);
    PeerSsh ssh;
    DashboardViewModel::Options options = PeerBed::Options();
    options.PollOverdue = 1s;
    Tests::DashboardHarness bed(ssh.linux, ssh.docker, nullptr, options);
    const auto host = ssh.ssh.PasswordEndpoint(*sshd);
    bed.store.Endpoints = {host};
    bed.navigator->SetWindowShown(true);
    auto fresh = [&](EndpointRowViewModel* row) {
        return row && !row->PollInFlight && row->IsCardVisible() && !row->Overdue();
    };
    ASSERT_TRUE(Tests::Eventually([&] { return fresh(bed.Row(host.Id)); }));
    auto* row = bed.Row(host.Id);
    EXPECT_EQ(row->DotTone(), App::Theme::Tone::Success);

    sshd->Pause();
    Core::Async::WaitFor(bed.dashboard->ReloadAsync());
    ASSERT_TRUE(row->PollInFlight);
    ASSERT_TRUE(Tests::Eventually([&] { return row->Overdue(); }));
    EXPECT_TRUE(row->PollInFlight);
    EXPECT_TRUE(row->IsCardVisible());
    EXPECT_EQ(row->DotTone(), App::Theme::Tone::Warning);
    ASSERT_TRUE(Tests::Eventually([&] { return row->IsFallbackVisible(); }));
    EXPECT_NE(row->DotTone(), App::Theme::Tone::Success);
    EXPECT_EQ(bed.dashboard->OnlineCount(), 0);

    sshd->Resume();
    Core::Async::WaitFor(bed.dashboard->ReloadAsync());
    ASSERT_TRUE(Tests::Eventually([&] { return fresh(row); })) << row->FallbackText().toStdString();

    sshd->Stop();
    Core::Async::WaitFor(bed.dashboard->ReloadAsync());
    ASSERT_TRUE(Tests::Eventually([&] { return row->IsFallbackVisible(); }));
    // The refusal itself, in its own words, not the poll's time-out or an overdue mark.
    EXPECT_EQ(row->FallbackText(), App::Framework::Failures::Describe(
                                       App::Framework::Failures::FromKind(Core::FailureKind::Refused, std::nullopt))
                                       .Text);
    EXPECT_EQ(row->FallbackTone(), App::Theme::Tone::Danger) << row->FallbackText().toStdString();
    EXPECT_EQ(bed.dashboard->OnlineCount(), 0);
}

// Hosts that are slow and healthy, through the composed services with their
// real bounds and the dashboard's own: an ESXi host that takes 0.3-0.5 s to
// sum up each of its 60 machines (about 24 s for the listing) and a Windows
// host whose PowerShell takes 22 s to answer. Both cards load, whole.
TEST(DashboardPeersTest, SlowHostsLoadWithinTheirBounds)
{
    TOLLGARD_REQUIRE_SSHD();
    Tests::SshdFixture::Options withTools;
    withTools.FakeToolsFirstInPath = true;
    auto sshd = Tests::SshdFixture::Start(withTools);
    ASSERT_TRUE(sshd);
    constexpr int Machines = 60;
    sshd->WriteTool(QStringLiteral("vim-cmd"), QStringLiteral(R"SH(#!/bin/sh
case "$1" in
hostsvc/hostsummary)
  printf '%s\n' '(vim.host.Summary) {' '   hardware = (vim.host.Summary.HardwareSummary) {' \
    '      memorySize = 68719476736,' '      cpuMhz = 2000,' '      numCpuCores = 8,' '   },' \
    '   quickStats = (vim.host.Summary.QuickStats) {' '      overallCpuUsage = 4000,' \
    '      overallMemoryUsage = 16384,' '   },' '}' ;;
vmsvc/getallvms)
  echo "Vmid   Name   File   Guest OS   Version   Annotation"
  i=1; while [ $i -le @MACHINES@ ]; do echo "$i   vm$i   [datastore1] vm$i/vm$i.vmx   ubuntu64Guest   vmx-19"; i=$((i+1)); done ;;
vmsvc/get.summary)
  sleep 0.$((3 + $2 % 3))
  printf 'Listsummary:\n(vim.vm.Summary) {\n   runtime = (vim.vm.RuntimeInfo) {\n      powerState = "poweredOn",\n   },\n'
  printf '   config = (vim.vm.Summary.ConfigSummary) {\n      name = "vm%s",\n      memorySizeMB = 1024,\n' "$2"
  printf '      numCpu = 1,\n   },\n}\n' ;;
*) exit 127 ;;
esac
)SH")
                                                   .replace(QStringLiteral("@MACHINES@"), QString::number(Machines)));
    sshd->WriteTool(QStringLiteral("esxcli"), QStringLiteral(R"SH(#!/bin/sh
case "$*" in
"system stats uptime get") echo 7200000000 ;;
*"storage filesystem list")
  echo "Mount Point,Volume Name,UUID,Mounted,Type,Size,Free,"
  echo "/vmfs/volumes/a,datastore1,a,true,VMFS-6,1000,400," ;;
*) exit 127 ;;
esac
)SH"));
    const QString stats = sshd->Directory() + QStringLiteral("/windows-stats.json");
    QFile answer(stats);
    ASSERT_TRUE(answer.open(QIODevice::WriteOnly));
    answer.write(Tests::ScriptedTool::Fixture(QStringLiteral("host/windows-stats.json")));
    answer.close();
    answer.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    sshd->WriteTool(QStringLiteral("powershell"), QStringLiteral("#!/bin/sh\nsleep 22\ncat '%1'\n").arg(stats));

    PeerSsh ssh;
    Tests::DashboardHarness bed(ssh.linux, ssh.docker, nullptr, DashboardViewModel::Options{});
    const Core::Credentials::IdentityCredential login{QUuid::createUuid(), QStringLiteral("lab"),
                                                      QString::fromLatin1(Tests::SshdFixture::User),
                                                      QString::fromLatin1(Tests::SshdFixture::Password)};
    // The composed services sign in from the harness's stores, the
    // container list (which a Windows card asks for too) from the bed's.
    Core::Async::WaitFor(bed.services.Stores.Credentials->AddIdentityAsync(login));
    ssh.ssh.Stores.AddIdentity(login);
    const auto endpoint = [&](EndpointType type, const QString& name) {
        auto made =
            EndpointConfig::Create(type, name, sshd->Address(), {Core::Endpoints::AuthMethod::Identity, login.Id});
        Core::Async::WaitFor(bed.services.Stores.HostKeys->SaveFingerprintAsync(made.Id, sshd->HostKeyFingerprint()));
        ssh.ssh.Stores.SetHostKeyPin(made.Id, sshd->HostKeyFingerprint());
        return made;
    };
    const auto esxi = endpoint(EndpointType::Esxi, QStringLiteral("esxi"));
    const auto windows = endpoint(EndpointType::WindowsSsh, QStringLiteral("win"));
    bed.store.Endpoints = {esxi, windows};
    bed.navigator->SetWindowShown(true);

    const auto answered = [&](const EndpointConfig& host) {
        auto* row = bed.Row(host.Id);
        return row && row->HasPolledOnce() && !row->PollInFlight;
    };
    // The dashboard's own bound ends a poll well before four waits are over.
    bool both = false;
    for (int wait = 0; wait < 4 && !both; ++wait) {
        both = Tests::Eventually([&] { return answered(esxi) && answered(windows); });
    }
    ASSERT_TRUE(both);
    auto* esxiRow = bed.Row(esxi.Id);
    ASSERT_TRUE(esxiRow->IsCardVisible()) << esxiRow->FallbackText().toStdString();
    EXPECT_EQ(esxiRow->Card()->ContainersSummaryText, QStringLiteral("60 of 60 VMs running"));
    auto* windowsRow = bed.Row(windows.Id);
    ASSERT_TRUE(windowsRow->IsCardVisible()) << windowsRow->FallbackText().toStdString();
    EXPECT_TRUE(windowsRow->ShowGaugeRow());
}
