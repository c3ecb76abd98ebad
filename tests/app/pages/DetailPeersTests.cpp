// The detail page of a Linux host against the loopback sshd.
#include "app/localization/AppStrings.h"
#include "core/async/WaitFor.h"
#include "core/docker/DockerSshService.h"
#include "core/host/HostStatsSshService.h"
#include "core/host/ProcessListSshService.h"
#include "tests/app/pages/DetailFakes.h"
#include "tests/support/PeerRequirement.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedTool.h"
#include "tests/support/SshdFixture.h"
#include "tests/support/SshTestBed.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

using namespace Tollgard;

namespace {

// The real process service, with every kill that reaches it counted.
class CountingProcesses final : public Core::Host::IProcessListSshService {
public:
    explicit CountingProcesses(Core::Host::IProcessListSshService& inner) : m_inner(inner) {}
    QList<int32_t> Kills;

    Core::Monitoring::PollTask<QList<Core::Host::ProcessInfo>> GetProcessesAsync(
        Core::Endpoints::EndpointConfig endpoint, Core::Async::CancellationToken token) override
    {
        return m_inner.GetProcessesAsync(std::move(endpoint), std::move(token));
    }
    Core::Monitoring::PollTask<QString> KillProcessAsync(Core::Endpoints::EndpointConfig endpoint, int32_t pid,
                                                         Core::Async::CancellationToken token) override
    {
        Kills.append(pid);
        return m_inner.KillProcessAsync(std::move(endpoint), pid, std::move(token));
    }

private:
    Core::Host::IProcessListSshService& m_inner;
};

// Eventually, four times over: a poll through sshd on a loaded machine may
// take longer than one wait.
bool LongEventually(const std::function<bool()>& condition)
{
    bool held = false;
    for (int i = 0; i < 4 && !held; ++i) {
        held = Tests::Eventually(condition);
    }
    return held;
}

int Nproc()
{
    QProcess process;
    process.start(QStringLiteral("nproc"), {});
    process.waitForFinished();
    return process.readAllStandardOutput().trimmed().toInt();
}

} // namespace

// This machine's cores and memory reach the card; a sleep is killed by
// typing its id with blanks around it (it is gone, and the page polls
// again); "12a" and "-1" only alert, and no kill reaches the host.
TEST(DetailPeersTest, LinuxHostStatisticsAndKill)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = Tests::SshdFixture::Start();
    ASSERT_TRUE(sshd);
    Tests::SshTestBed bed;
    Core::Host::HostStatsSshService linux(bed.Connector);
    Core::Host::ProcessListSshService processes(bed.Connector);
    Core::Docker::DockerSshService docker(bed.Connector);
    CountingProcesses counted(processes);

    Tests::DetailHarness app;
    app.linuxStats = &linux;
    app.linuxProcesses = &counted;
    app.containers = &docker;
    auto endpoint = bed.PasswordEndpoint(*sshd);
    endpoint.AutoRefreshEnabled = false;
    auto* page = app.Open(endpoint);
    ASSERT_TRUE(LongEventually([&] { return !page->Loading(); }));
    auto* host = Tests::DetailHarness::Host(page);
    ASSERT_TRUE(host->Stats()->Visible()) << page->StatusText().toStdString();
    EXPECT_EQ(host->Stats()->Cores()->Count(), Nproc());
    EXPECT_GT(host->Stats()->MemoryPercent(), 0);
    ASSERT_TRUE(host->ProcessList()->Visible());
    ASSERT_FALSE(host->ProcessList()->SortedProcesses().isEmpty());

    host->ProcessList()->openKill(0);
    for (const char* invalid : {"12a", "-1"}) {
        host->ProcessList()->setKillPid(QString::fromLatin1(invalid));
        host->ProcessList()->confirmKill();
        ASSERT_TRUE(Tests::Eventually([&] { return app.dialogs.IsOpen(); })) << invalid;
        EXPECT_EQ(app.dialogs.Message(), App::Localization::Text("detail.kill.invalidPid")) << invalid;
        ASSERT_TRUE(app.Answer(true)) << invalid;
    }
    EXPECT_TRUE(counted.Kills.isEmpty());

    QProcess sleeper;
    sleeper.start(QStringLiteral("setpriv"),
                  {QStringLiteral("--reuid"), QString::fromLatin1(Tests::SshdFixture::User), QStringLiteral("--regid"),
                   QString::fromLatin1(Tests::SshdFixture::User), QStringLiteral("--clear-groups"),
                   QStringLiteral("sleep"), QStringLiteral("300")});
    ASSERT_TRUE(sleeper.waitForStarted());
    const auto pid = static_cast<int32_t>(sleeper.processId());
    host->ProcessList()->setKillPid(QStringLiteral(" %1 ").arg(pid));
    host->ProcessList()->confirmKill();
    ASSERT_TRUE(Tests::Eventually([&] { return app.dialogs.IsOpen(); }));
    EXPECT_EQ(app.dialogs.Message(),
              App::Localization::Text("detail.actionSucceeded",
                                      {App::Localization::Text("detail.kill.action", {QString::number(pid)})}))
        << app.dialogs.Message().toStdString();
    EXPECT_EQ(counted.Kills, QList<int32_t>{pid});
    ASSERT_TRUE(sleeper.state() == QProcess::NotRunning || sleeper.waitForFinished(5000));
    const auto before = host->Stats()->LoadSamples().size();
    ASSERT_TRUE(app.Answer(true));
    // A new poll follows the alert.
    EXPECT_TRUE(LongEventually([&] { return host->Stats()->LoadSamples().size() == before + 1; }));
}

// A Windows host whose performance classes cannot be read (the counters
// switched off or broken): PowerShell answers as the statistics script does
// there, zeros for what those classes give and the classes named as
// unavailable. The page shows the missing value in their place, never "nan"
// or a 0 % that was never measured, and its charts get no sample.
TEST(DetailPeersTest, WindowsHostWithoutPerformanceClassesShowsMissingFigures)
{
    TOLLGARD_REQUIRE_SSHD();
    Tests::SshdFixture::Options options;
    options.FakeToolsFirstInPath = true;
    auto sshd = Tests::SshdFixture::Start(options);
    ASSERT_TRUE(sshd);
    Tests::ScriptedTool powershell(*sshd, QStringLiteral("powershell"));
    QByteArray answer = Tests::ScriptedTool::Fixture(QStringLiteral("host/windows-stats.json")).trimmed();
    for (const char* field :
         {"CpuTotalPercent\":12.5", "CpuUserPercent\":8.25", "CpuSystemPercent\":4.25", "DiskReadBytesPerSec\":40960",
          "DiskWriteBytesPerSec\":81920", "DiskReadsPerSec\":10", "DiskWritesPerSec\":20", "DiskReadSecPerOp\":0.004",
          "DiskWriteSecPerOp\":0.002", "ProcessorQueueLength\":4", "NetBytesReceivedPerSec\":2048",
          "NetBytesSentPerSec\":1024", "NetTotalReceivedBytes\":123456789", "NetTotalSentBytes\":98765432",
          "DiskTotalReadBytes\":1073741824", "DiskTotalWriteBytes\":2147483648"}) {
        const QByteArray reading(field);
        ASSERT_TRUE(answer.contains(reading)) << field;
        answer.replace(reading, reading.left(reading.indexOf(':') + 1) + '0');
    }
    answer.replace("\"PerCorePercent\":[10.2,15.1,9.8,14.9]", "\"PerCorePercent\":[]");
    answer.chop(1);
    answer += ",\"Unavailable\":[\"Win32_PerfRawData_PerfOS_Processor\",\"Win32_PerfRawData_PerfDisk_PhysicalDisk\","
              "\"Win32_PerfRawData_Tcpip_NetworkInterface\",\"Win32_PerfRawData_PerfOS_System\"]}\r\n";
    powershell.SetDefaultAnswer({answer});

    // The composed services (statistics, sites, databases, machines) over
    // the harness's stores, which hold the login and the pinned host key.
    Tests::DetailHarness app;
    const Core::Credentials::IdentityCredential login{QUuid::createUuid(), QStringLiteral("administrator"),
                                                      QString::fromLatin1(Tests::SshdFixture::User),
                                                      QString::fromLatin1(Tests::SshdFixture::Password)};
    Core::Async::WaitFor(app.services.Stores.Credentials->AddIdentityAsync(login));
    auto endpoint =
        Core::Endpoints::EndpointConfig::Create(Core::Endpoints::EndpointType::WindowsSsh, QStringLiteral("win"),
                                                sshd->Address(), {Core::Endpoints::AuthMethod::Identity, login.Id});
    endpoint.AutoRefreshEnabled = false;
    Core::Async::WaitFor(app.services.Stores.HostKeys->SaveFingerprintAsync(endpoint.Id, sshd->HostKeyFingerprint()));
    auto* page = app.Open(endpoint);
    ASSERT_TRUE(LongEventually([&] { return !page->Loading(); }));
    auto* stats = Tests::DetailHarness::Host(page)->Stats();
    ASSERT_TRUE(stats->Visible()) << page->StatusText().toStdString();
    ASSERT_FALSE(powershell.Calls().isEmpty());

    const QString missing = QStringLiteral("\u2014");
    EXPECT_TRUE(std::isnan(stats->CpuPercent())) << stats->CpuPercent();
    EXPECT_EQ(stats->Cores()->Count(), 0);
    EXPECT_EQ(stats->CpuBreakdown(), missing);
    EXPECT_EQ(stats->LoadText(), QStringLiteral("1 min \u2014 \u00b7 5 min \u2014 \u00b7 15 min \u2014"));
    EXPECT_TRUE(stats->NetworkText().startsWith(QStringLiteral("in \u2014 "))) << stats->NetworkText().toStdString();
    EXPECT_TRUE(stats->DiskIoText().startsWith(QStringLiteral("read \u2014, \u2014 IOPS")))
        << stats->DiskIoText().toStdString();
    for (const QString& line : {stats->CpuBreakdown(), stats->LoadText(), stats->NetworkText(), stats->DiskIoText(),
                                stats->MemoryText(), stats->DiskUsageText()}) {
        EXPECT_FALSE(line.contains(QStringLiteral("nan"), Qt::CaseInsensitive)) << line.toStdString();
    }
    // What other classes gave still shows.
    EXPECT_GT(stats->MemoryPercent(), 0);
    EXPECT_TRUE(stats->LoadSamples().isEmpty());

    // A second poll adds no sample of zeros either.
    Core::Async::WaitFor(page->PollAsync());
    EXPECT_GE(powershell.Calls().size(), 2);
    EXPECT_TRUE(stats->LoadSamples().isEmpty());
}

namespace {

// A peer that answers a connection with a line that is not SSH's and closes.
class NotSshPeer final : public QObject {
public:
    NotSshPeer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* peer = m_server.nextPendingConnection()) {
                peer->write("HTTP/1.1 400 Bad Request\r\n\r\n");
                peer->disconnectFromHost();
                connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
            }
        });
    }
    quint16 Port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
};

} // namespace

// In German, through the loopback sshd: a restart the account may not do
// and a peer that does not speak SSH read as the kind's sentence with the
// reason in German; sudo's and libssh's own words stand as they came, and
// no English sentence of ours appears.
TEST(DetailPeersTest, RefusalsOfTheHostAndTheTransportInGerman)
{
    TOLLGARD_REQUIRE_SSHD();
    struct German {
        German() { App::Localization::AppStrings::Apply(QStringLiteral("de")); }
        ~German() { App::Localization::AppStrings::Apply(App::Localization::AppStrings::DefaultLanguage); }
    } german;
    auto sshd = Tests::SshdFixture::Start();
    ASSERT_TRUE(sshd);
    Tests::SshTestBed bed;
    Core::Host::HostStatsSshService linux(bed.Connector);
    Tests::DetailHarness app;
    app.linuxStats = &linux;
    auto endpoint = bed.PasswordEndpoint(*sshd);
    endpoint.AutoRefreshEnabled = false;
    auto* page = app.Open(endpoint);
    ASSERT_TRUE(LongEventually([&] { return !page->Loading(); }));
    auto* actions = page->Actions();
    actions->restartHost();
    ASSERT_TRUE(app.Answer(true));
    ASSERT_TRUE(LongEventually([&] { return actions->ActionStatusTone() == App::Theme::Tone::Danger; }))
        << actions->ActionStatusText().toStdString();
    const QString refused = actions->ActionStatusText();
    EXPECT_TRUE(refused.startsWith(
        QStringLiteral("Neu starten ist fehlgeschlagen. Der Host hat einen Fehler gemeldet. Einzelheiten: Den Host "
                       "neu zu starten braucht root oder sudo ohne Passwort für reboot (sudo: ")))
        << refused.toStdString();
    EXPECT_FALSE(refused.contains(QStringLiteral("needs root"))) << refused.toStdString();

    NotSshPeer notSsh;
    Core::Endpoints::EndpointConfig other = endpoint;
    other.Id = QUuid::createUuid();
    other.Url = QStringLiteral("127.0.0.1:%1").arg(notSsh.Port());
    auto* unreadable = app.Open(other);
    ASSERT_TRUE(LongEventually([&] { return !unreadable->Loading(); }));
    const QString text = unreadable->StatusText();
    EXPECT_TRUE(text.contains(QStringLiteral("Einzelheiten: Die SSH-Bibliothek meldete: "))) << text.toStdString();
    for (const char* english : {"failed", "could not", "Details", "The SSH"}) {
        EXPECT_FALSE(text.contains(QString::fromLatin1(english))) << text.toStdString();
    }
}
