#include "core/host/HostStatsSshService.h"
#include "core/host/PbsHostControlSshService.h"
#include "core/host/ProcessListSshService.h"
#include "core/host/WindowsHostStatsSshService.h"

#include "core/async/WaitFor.h"
#include "core/host/HostDemoData.h"
#include "core/host/HostPowerCommand.h"
#include "core/hyperv/HyperVCommands.h"
#include "core/ssh/PowerShell.h"
#include "tests/support/BusyboxTools.h"
#include "tests/support/PowerShellLiteral.h"
#include "tests/support/RunProcess.h"
#include "tests/support/SshTestBed.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include "tests/support/PollFailure.h"

using namespace Tollgard::Core;
using namespace Tollgard::Core::Ssh;
using namespace Tollgard::Core::Host;
using namespace Tollgard::Tests;
using Tollgard::Core::Async::WaitFor;
using Host::HostPowerAction;
using Monitoring::ConnectivityState;
using namespace std::chrono_literals;

namespace {

QString FileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), 0666);
}

// An sshd whose forced command stands in for a Windows host (or a host whose
// power commands must never run): it logs every command line it receives,
// one per line, and answers from fixture files named after the SHA-1 of the
// command line (its standard output, and an optional exit status and
// standard error). Unknown commands print nothing and succeed. It runs nothing.
class FakeHost {
public:
    static std::unique_ptr<FakeHost> Start()
    {
        auto host = std::unique_ptr<FakeHost>(new FakeHost(0));
        return host->m_sshd ? std::move(host) : nullptr;
    }

    QString LogPath() const { return m_dir + QStringLiteral("/commands.log"); }

    // The command lines received so far, in order.
    QStringList Commands() const
    {
        QStringList lines = FileText(LogPath()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return lines;
    }

    void Answer(const QString& command, const QByteArray& out, int status = 0, const QByteArray& err = {})
    {
        const QString base = m_dir + QStringLiteral("/answers/") + Hash(command);
        WriteFile(base + QStringLiteral(".out"), out);
        WriteFile(base + QStringLiteral(".rc"), QByteArray::number(status));
        WriteFile(base + QStringLiteral(".err"), err);
    }

    // The host goes down under the command: the connection ends before an
    // exit status is sent (Drop), or the command dies by a signal (Kill).
    enum class Ending { Drop, Kill };
    void AnswerByGoingDown(const QString& command, Ending ending)
    {
        Answer(command, {});
        WriteFile(m_dir + QStringLiteral("/answers/") + Hash(command) +
                      (ending == Ending::Drop ? QStringLiteral(".drop") : QStringLiteral(".kill")),
                  {});
    }

    SshdFixture& Sshd() { return *m_sshd; }

private:
    explicit FakeHost(int)
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        m_dir = m_tmp->path();
        ::chmod(QFile::encodeName(m_dir).constData(), 0777);
        QDir().mkpath(m_dir + QStringLiteral("/answers"));
        ::chmod(QFile::encodeName(m_dir + QStringLiteral("/answers")).constData(), 0777);
        WriteFile(LogPath(), {});
        const QString script = m_dir + QStringLiteral("/fake-host.sh");
        WriteFile(
            script,
            QStringLiteral(
                "#!/bin/sh\n"
                "d='%1'\n"
                // A script sent to sh on standard input is answered as the
                // command it runs, the lines between its "(unset" and ") </dev/null".
                "c=\"$SSH_ORIGINAL_COMMAND\"\n"
                "if [ \"$c\" = 'sh -s' ]; then c=$(sed -n '/^(unset /,$p' | sed '1d;/^) <\\/dev\\/null$/,$d'); fi\n"
                "printf '%s\\n' \"$c\" >> \"$d/commands.log\"\n"
                "h=$(printf '%s' \"$c\" | sha1sum | cut -c1-40)\n"
                "[ -f \"$d/answers/$h.out\" ] || exit 0\n"
                "cat \"$d/answers/$h.out\"; cat \"$d/answers/$h.err\" >&2\n"
                // The session's shell, the child of sshd, dies by a signal.
                "if [ -f \"$d/answers/$h.kill\" ]; then c=$$; p=$PPID; "
                "while [ \"$(cat /proc/$p/comm)\" != sshd ]; do c=$p; p=$(cut -d' ' -f4 /proc/$p/stat); done; "
                "kill -9 $c; fi\n"
                "if [ -f \"$d/answers/$h.drop\" ]; then\n%2fi\n"
                "exit $(cat \"$d/answers/$h.rc\")\n")
                .arg(m_dir, SshdFixture::DropConnectionShell())
                .toUtf8());
        ::chmod(QFile::encodeName(script).constData(), 0755);
        m_sshd = SshdFixture::Start(SshdFixture::Options{.ForceCommand = script});
    }

    static QString Hash(const QString& command)
    {
        return QString::fromLatin1(QCryptographicHash::hash(command.toUtf8(), QCryptographicHash::Sha1).toHex());
    }

    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_dir;
    std::unique_ptr<SshdFixture> m_sshd;
};

Endpoints::EndpointConfig DemoEndpoint(Endpoints::EndpointType type)
{
    // No credential: reaching the SSH layer would raise at once.
    Endpoints::EndpointConfig endpoint;
    endpoint.Id = QUuid::createUuid();
    endpoint.Type = type;
    endpoint.Url = QStringLiteral("demo.invalid");
    endpoint.IsDemo = true;
    return endpoint;
}

// The load averages' time source, moved by hand.
struct FakeClock {
    QDateTime Now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

    WindowsHostStatsSshService::Clock Make()
    {
        return {[this] { return Now; }};
    }
};

} // namespace

TEST(HostServicesDemoTest, DemonstrationEndpointsAreAnsweredWithoutAnyConnection)
{
    SshTestBed bed;
    HostStatsSshService linux(bed.Connector);
    WindowsHostStatsSshService windows(bed.Connector);
    ProcessListSshService linuxProcesses(bed.Connector);
    WindowsProcessListSshService windowsProcesses(bed.Connector);
    PbsHostControlSshService pbs(bed.Connector);
    const auto lin = DemoEndpoint(Endpoints::EndpointType::Ssh);
    const auto win = DemoEndpoint(Endpoints::EndpointType::WindowsSsh);

    const auto stats = WaitFor(linux.GetStatsAsync(lin, Async::CancellationToken::None()));
    EXPECT_EQ(stats.State, ConnectivityState::Reachable);
    EXPECT_EQ(stats.Latency, 40ms);
    EXPECT_EQ(stats.Data.CpuCoreCount, 2);
    const auto winStats = WaitFor(windows.GetStatsAsync(win, Async::CancellationToken::None()));
    EXPECT_EQ(winStats.Latency, 55ms);
    EXPECT_EQ(winStats.Data.CpuCoreCount, 4);

    const auto processes = WaitFor(linuxProcesses.GetProcessesAsync(lin, Async::CancellationToken::None()));
    EXPECT_EQ(processes.Data.size(), 7);
    EXPECT_FALSE(processes.Latency);
    EXPECT_EQ(WaitFor(windowsProcesses.GetProcessesAsync(win, Async::CancellationToken::None())).Data.size(), 7);

    for (const auto& result :
         {WaitFor(linuxProcesses.KillProcessAsync(lin, 1234, Async::CancellationToken::None())),
          WaitFor(windowsProcesses.KillProcessAsync(win, -1, Async::CancellationToken::None())),
          WaitFor(linux.PerformHostActionAsync(lin, HostPowerAction::Restart, Async::CancellationToken::None())),
          WaitFor(
              windows.PerformHostActionAsync(win, static_cast<HostPowerAction>(7), Async::CancellationToken::None())),
          WaitFor(pbs.PerformHostActionAsync(lin, {}, HostPowerAction::Shutdown, Async::CancellationToken::None()))}) {
        EXPECT_EQ(result.State, ConnectivityState::Reachable);
        EXPECT_EQ(result.Data, QString());
        EXPECT_FALSE(result.Latency);
    }
    EXPECT_EQ(bed.BeforeConnect.Checks, 0);
}

TEST(HostServicesDemoTest, NonPositiveProcessIdsAreRefusedBeforeAnythingIsSent)
{
    SshTestBed bed;
    ProcessListSshService linux(bed.Connector);
    WindowsProcessListSshService windows(bed.Connector);
    // No credential: had anything been attempted, the SSH layer would raise.
    Endpoints::EndpointConfig endpoint;
    endpoint.Url = QStringLiteral("127.0.0.1:1");
    for (const int pid : {0, -1, -2147483647 - 1}) {
        for (IProcessListSshService* service : std::initializer_list<IProcessListSshService*>{&linux, &windows}) {
            const auto result = WaitFor(service->KillProcessAsync(endpoint, pid, Async::CancellationToken::None()));
            EXPECT_EQ(result.State, ConnectivityState::Unreachable);
            ASSERT_FALSE(result.Outcome);
            EXPECT_TRUE(Tollgard::Tests::PollMessage(result).contains(QString::number(pid)))
                << Tollgard::Tests::PollMessage(result).toStdString();
        }
    }
    EXPECT_EQ(bed.BeforeConnect.Checks, 0);
}

TEST(HostServicesCommandsTest, CommandTextsKeepTheirShapes)
{
    EXPECT_TRUE(ProcessListSshService::KillCommand(1234).startsWith(QStringLiteral("kill -9 1234 && exit 0\n")));
    for (const QString& line :
         {WindowsHostStatsSshService::StatsCommand(), WindowsProcessListSshService::ProcessListScript(),
          WindowsProcessListSshService::KillCommand(1234),
          WindowsHostStatsSshService::PowerCommand(HostPowerAction::Restart)}) {
        EXPECT_LT(line.size(), PowerShell::MaxCommandLineLength);
        EXPECT_TRUE(PowerShell::DecodeEncodedCommand(line));
    }
    EXPECT_NE(HostStatsSshService::PowerCommand(HostPowerAction::Restart),
              HostStatsSshService::PowerCommand(HostPowerAction::Shutdown));
    EXPECT_EQ(HostStatsSshService::PowerCommand(static_cast<HostPowerAction>(7)),
              HostStatsSshService::PowerCommand(HostPowerAction::Shutdown));
    EXPECT_EQ(PowerShell::EscapeSingleQuoted(QString::fromUtf8("a\u2019b'c")), QString::fromUtf8("a\u2019\u2019b''c"));
}

namespace {

QByteArray Fixture(const QString& name)
{
    QFile file(QStringLiteral(TOLLGARD_FIXTURES_DIR "/host/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class LinuxHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOLLGARD_REQUIRE_SSHD();
        sshd = SshdFixture::Start();
        ASSERT_TRUE(sshd);
        endpoint = bed.PasswordEndpoint(*sshd);
    }

    SshTestBed bed;
    std::unique_ptr<SshdFixture> sshd;
    Endpoints::EndpointConfig endpoint;
};

// Why a kill failed, told by the kill's own exit status whatever the shell
// says: init is another account's (refused); a free id is no process.
void ExpectKillRefusals(ProcessListSshService& service, const Endpoints::EndpointConfig& endpoint, std::int32_t freePid)
{
    const auto refused = WaitFor(service.KillProcessAsync(endpoint, 1, Async::CancellationToken::None()));
    EXPECT_EQ(refused.State, ConnectivityState::Unreachable);
    EXPECT_EQ(Tollgard::Tests::PollKind(refused), FailureKind::AccessDenied)
        << Tollgard::Tests::PollMessage(refused).toStdString();
    EXPECT_EQ(Tollgard::Tests::PollMessage(refused), QStringLiteral("The account may not end process 1."));
    EXPECT_FALSE(Tollgard::Tests::PollStatement(refused));

    const auto missing = WaitFor(service.KillProcessAsync(endpoint, freePid, Async::CancellationToken::None()));
    EXPECT_EQ(missing.State, ConnectivityState::Unreachable);
    EXPECT_EQ(Tollgard::Tests::PollKind(missing), FailureKind::NotFound)
        << Tollgard::Tests::PollMessage(missing).toStdString();
    ASSERT_TRUE(Tollgard::Tests::PollStatement(missing));
    EXPECT_EQ(Tollgard::Tests::PollStatement(missing)->Key, QStringLiteral("host.noSuchProcess"));
    EXPECT_EQ(Tollgard::Tests::PollStatement(missing)->Arguments, QVariantList{QString::number(freePid)});
}

std::int64_t MemTotalKb()
{
    for (const QString& line : FileText(QStringLiteral("/proc/meminfo")).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("MemTotal:"))) {
            return line.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(1).toLongLong();
        }
    }
    return -1;
}

} // namespace

TEST_F(LinuxHostTest, StatisticsMatchThisMachine)
{
    HostStatsSshService service(bed.Connector);
    const auto result = WaitFor(service.GetStatsAsync(endpoint, Async::CancellationToken::None()));
    ASSERT_EQ(result.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(result).toStdString();
    const auto& s = result.Data;

    const auto nproc = RunProcess(QStringLiteral("nproc"), {});
    EXPECT_EQ(s.CpuCoreCount, QString::fromUtf8(nproc.StdOut).trimmed().toInt());
    EXPECT_EQ(s.PerCoreCpuUsagePercent.size(), s.CpuCoreCount);
    EXPECT_EQ(s.MemoryTotalBytes, MemTotalKb() * 1024);
    const double uptime = FileText(QStringLiteral("/proc/uptime")).split(QLatin1Char(' ')).value(0).toDouble();
    EXPECT_NEAR(std::chrono::duration<double>(s.Uptime).count(), uptime, 2.0);
    const auto df =
        RunProcess(QStringLiteral("df"), {QStringLiteral("-B1"), QStringLiteral("--output=size"), QStringLiteral("/")});
    EXPECT_EQ(s.DiskTotalBytes,
              QString::fromUtf8(df.StdOut).split(QLatin1Char('\n'), Qt::SkipEmptyParts).last().trimmed().toLongLong());
    EXPECT_GT(s.DiskUsedBytes, 0);
    EXPECT_NE(s.CpuModelName, QString());
    EXPECT_TRUE(s.CpuUsagePercent >= 0 && s.CpuUsagePercent <= 100);
    EXPECT_GE(s.NetworkTotalReceivedBytes, 0);
}

TEST_F(LinuxHostTest, ProcessListHasNoHeaderRowAndKillEndsAProcess)
{
    ProcessListSshService service(bed.Connector);
    const auto list = WaitFor(service.GetProcessesAsync(endpoint, Async::CancellationToken::None()));
    ASSERT_EQ(list.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(list).toStdString();
    // A header line would leave one process fewer than asked for.
    EXPECT_EQ(list.Data.size(), MaxProcessCount);
    for (const auto& row : list.Data) {
        EXPECT_GT(row.Pid, 0);
        EXPECT_FALSE(row.User.isEmpty());
    }

    // A sleep owned by the test account, which the kill action logs in as.
    QProcess sleeper;
    sleeper.start(QStringLiteral("setpriv"),
                  {QStringLiteral("--reuid"), QString::fromLatin1(SshdFixture::User), QStringLiteral("--regid"),
                   QString::fromLatin1(SshdFixture::User), QStringLiteral("--clear-groups"), QStringLiteral("sleep"),
                   QStringLiteral("300")});
    ASSERT_TRUE(sleeper.waitForStarted());
    const auto pid = static_cast<std::int32_t>(sleeper.processId());
    const auto killed = WaitFor(service.KillProcessAsync(endpoint, pid, Async::CancellationToken::None()));
    EXPECT_EQ(killed.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(killed).toStdString();
    // The event loop of the kill may already have reaped it.
    ASSERT_TRUE(sleeper.state() == QProcess::NotRunning || sleeper.waitForFinished(5000));
    EXPECT_EQ(sleeper.exitStatus(), QProcess::CrashExit);

    ExpectKillRefusals(service, endpoint, pid);
}

namespace {

class FakeHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOLLGARD_REQUIRE_SSHD();
        host = FakeHost::Start();
        ASSERT_TRUE(host);
        endpoint = bed.PasswordEndpoint(host->Sshd());
        endpoint.Type = Endpoints::EndpointType::WindowsSsh;
    }

    SshTestBed bed;
    std::unique_ptr<FakeHost> host;
    Endpoints::EndpointConfig endpoint;
    FakeClock clock;
};

} // namespace

TEST_F(FakeHostTest, WindowsStatisticsSmoothLoadAcrossPollsAndBadOutputFails)
{
    WindowsHostStatsSshService service(bed.Connector, clock.Make());
    const QString command = WindowsHostStatsSshService::StatsCommand();

    // A banner before the JSON fails the poll, and leaves no accumulator behind.
    host->Answer(command, "Welcome!\r\n" + Fixture(QStringLiteral("windows-stats.json")));
    const auto banner = WaitFor(service.GetStatsAsync(endpoint, Async::CancellationToken::None()));
    EXPECT_EQ(banner.State, ConnectivityState::Unreachable);
    EXPECT_FALSE(banner.Outcome);

    host->Answer(command, Fixture(QStringLiteral("windows-stats.json")));
    const auto first = WaitFor(service.GetStatsAsync(endpoint, Async::CancellationToken::None()));
    ASSERT_EQ(first.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(first).toStdString();
    EXPECT_EQ(first.Data.LoadAverage1Min, 4);
    EXPECT_EQ(first.Data.LoadAverage15Min, 4);
    EXPECT_EQ(first.Data.CpuModelName, QStringLiteral("Intel(R) Xeon(R) Silver 4210R CPU @ 2.40GHz"));
    EXPECT_EQ(first.Data.SwapUsedBytes, 536870912);
    EXPECT_EQ(first.Data.DiskReadLatencyMs, 4);

    clock.Now = clock.Now.addSecs(60);
    host->Answer(command, Fixture(QStringLiteral("windows-stats.json"))
                              .replace("\"ProcessorQueueLength\":4", "\"ProcessorQueueLength\":0"));
    const auto second = WaitFor(service.GetStatsAsync(endpoint, Async::CancellationToken::None()));
    EXPECT_NEAR(second.Data.LoadAverage1Min, 1.4715, 1e-4);
    EXPECT_NEAR(second.Data.LoadAverage5Min, 3.2749, 1e-4);
    EXPECT_NEAR(second.Data.LoadAverage15Min, 3.7420, 1e-4);

    // Another endpoint keeps averages of its own.
    auto other = endpoint;
    other.Id = QUuid::createUuid();
    EXPECT_EQ(WaitFor(service.GetStatsAsync(other, Async::CancellationToken::None())).Data.LoadAverage5Min, 0);

    host->Answer(command, "null");
    const auto empty = WaitFor(service.GetStatsAsync(endpoint, Async::CancellationToken::None()));
    EXPECT_EQ(empty.State, ConnectivityState::Unreachable);
    EXPECT_EQ(Tollgard::Tests::PollMessage(empty), QStringLiteral("The host printed no statistics."));
    for (const QString& line : host->Commands()) {
        EXPECT_EQ(line, command);
    }
}

TEST_F(FakeHostTest, WindowsProcessListAndKill)
{
    WindowsProcessListSshService service(bed.Connector);
    host->Answer(WindowsProcessListSshService::ProcessListScript(), Fixture(QStringLiteral("windows-processes.json")));
    const auto list = WaitFor(service.GetProcessesAsync(endpoint, Async::CancellationToken::None()));
    ASSERT_EQ(list.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(list).toStdString();
    ASSERT_EQ(list.Data.size(), 2);
    EXPECT_EQ(list.Data[0], (Host::ProcessInfo{2244, QStringLiteral("sqlservr"), QString(), 4.5, 440401920}));

    host->Answer(WindowsProcessListSshService::KillCommand(3388), {}, 128,
                 "ERROR: The process \"3388\" not found.\r\n");
    const auto kill = WaitFor(service.KillProcessAsync(endpoint, 3388, Async::CancellationToken::None()));
    EXPECT_EQ(kill.State, ConnectivityState::Unreachable);
    EXPECT_EQ(Tollgard::Tests::PollMessage(kill), QStringLiteral("ERROR: The process \"3388\" not found."));
}

TEST_F(FakeHostTest, WindowsPowerActionShutsDownTheRunningGuestsAtOnceThenForcesTheRestart)
{
    using namespace HyperV;
    WindowsHostStatsSshService service(bed.Connector, clock.Make());
    host->Answer(HyperVCommands::RunningVmListCommand(), "[\"  padded vm \",\"b\"]");
    const QString power = WindowsHostStatsSshService::PowerCommand(HostPowerAction::Restart);
    host->Answer(power, "ok\r\n");

    const auto result =
        WaitFor(service.PerformHostActionAsync(endpoint, HostPowerAction::Restart, Async::CancellationToken::None()));
    ASSERT_EQ(result.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(result).toStdString();
    EXPECT_EQ(result.Data, QStringLiteral("ok\r\n"));
    // One command stops every running guest at once and waits on the host
    // within the 90 seconds; nothing is waited for here.
    EXPECT_EQ(host->Commands(), (QStringList{HyperVCommands::RunningVmListCommand(),
                                             HyperVCommands::ShutdownRunningVmsCommand(90s), power}));

    // shutdown.exe, forced (/f), its text captured by PowerShell and written as UTF-8.
    const QString script = *PowerShell::DecodeEncodedCommand(power);
    EXPECT_TRUE(script.contains(QStringLiteral("try{shutdown.exe /r /t 0 /f 2>&1}"))) << script.toStdString();
    EXPECT_TRUE(PowerShell::DecodeEncodedCommand(WindowsHostStatsSshService::PowerCommand(HostPowerAction::Shutdown))
                    ->contains(QStringLiteral("try{shutdown.exe /s /t 0 /f 2>&1}")));
}

TEST_F(FakeHostTest, PowerActionsWithoutGuestsAndTheirFailures)
{
    WindowsHostStatsSshService windows(bed.Connector, clock.Make());
    // No Hyper-V on this host: the listing fails, and the power command follows at once.
    host->Answer(HyperV::HyperVCommands::RunningVmListCommand(), {}, 1, "Get-VM : not recognized\n");
    host->Answer(WindowsHostStatsSshService::PowerCommand(HostPowerAction::Shutdown), {}, 1, "  Access is denied.\r\n");
    const auto denied = WaitFor(
        windows.PerformHostActionAsync(endpoint, static_cast<HostPowerAction>(7), Async::CancellationToken::None()));
    EXPECT_EQ(denied.State, ConnectivityState::Unreachable);
    EXPECT_EQ(Tollgard::Tests::PollMessage(denied), QStringLiteral("Access is denied."));
    EXPECT_EQ(host->Commands(), (QStringList{HyperV::HyperVCommands::RunningVmListCommand(),
                                             WindowsHostStatsSshService::PowerCommand(HostPowerAction::Shutdown)}));

    // Linux and Backup Server nodes: the fake answers the power command itself.
    HostStatsSshService linux(bed.Connector);
    PbsHostControlSshService pbs(bed.Connector);
    endpoint.Type = Endpoints::EndpointType::Ssh;
    EXPECT_EQ(
        WaitFor(linux.PerformHostActionAsync(endpoint, HostPowerAction::Restart, Async::CancellationToken::None()))
            .State,
        ConnectivityState::Reachable);
    Endpoints::EndpointConfig pbsEndpoint;
    pbsEndpoint.Id = QUuid::createUuid();
    pbsEndpoint.Type = Endpoints::EndpointType::Pbs;
    pbsEndpoint.DisplayName = QStringLiteral("backup");
    pbsEndpoint.Url = QStringLiteral("https://127.0.0.1:8007");
    const HostSshConfig config{pbsEndpoint.Id, host->Sshd().Port(), Endpoints::AuthMethod::Identity,
                               *endpoint.Auth.CredentialId, std::nullopt};
    const auto node = WaitFor(
        pbs.PerformHostActionAsync(pbsEndpoint, config, HostPowerAction::Shutdown, Async::CancellationToken::None()));
    EXPECT_EQ(node.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(node).toStdString();
    EXPECT_EQ(node.Endpoint, config.ToEndpointConfig(pbsEndpoint));
    EXPECT_EQ(host->Commands().mid(2), (QStringList{HostStatsSshService::PowerCommand(HostPowerAction::Restart),
                                                    HostStatsSshService::PowerCommand(HostPowerAction::Shutdown)}));

    // A stored target without a port (read as 0), or with one out of range, is
    // a failed result naming the port, and nothing is sent.
    for (const int port : {0, -1, 65536}) {
        HostSshConfig broken = config;
        broken.Port = port;
        const auto refused = WaitFor(pbs.PerformHostActionAsync(pbsEndpoint, broken, HostPowerAction::Shutdown,
                                                                Async::CancellationToken::None()));
        EXPECT_EQ(refused.State, ConnectivityState::Unreachable);
        EXPECT_EQ(Tollgard::Tests::PollKind(refused), FailureKind::InvalidInput);
        EXPECT_EQ(Tollgard::Tests::PollStatement(refused),
                  UserText::Of("address.portOutOfRange", {QStringLiteral("127.0.0.1:%1").arg(port)}));
    }
    EXPECT_EQ(host->Commands().size(), 4);
}

TEST_F(FakeHostTest, PowerCommandsThatTakeTheConnectionDownReportTheHostGoingDown)
{
    HostStatsSshService linux(bed.Connector);
    PbsHostControlSshService pbs(bed.Connector);
    WindowsHostStatsSshService windows(bed.Connector, clock.Make());
    using Ending = FakeHost::Ending;
    host->AnswerByGoingDown(HostStatsSshService::PowerCommand(HostPowerAction::Restart), Ending::Drop);
    host->AnswerByGoingDown(HostStatsSshService::PowerCommand(HostPowerAction::Shutdown), Ending::Kill);
    host->AnswerByGoingDown(WindowsHostStatsSshService::PowerCommand(HostPowerAction::Restart), Ending::Drop);

    auto lin = endpoint;
    lin.Type = Endpoints::EndpointType::Ssh;
    const auto restarted =
        WaitFor(linux.PerformHostActionAsync(lin, HostPowerAction::Restart, Async::CancellationToken::None()));
    ASSERT_EQ(restarted.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(restarted).toStdString();
    EXPECT_EQ(restarted.Data,
              QStringLiteral("The host is restarting: the connection closed after the restart command was sent."));

    // A command that dies by a signal leaves no exit status either.
    Endpoints::EndpointConfig pbsEndpoint;
    pbsEndpoint.Id = QUuid::createUuid();
    pbsEndpoint.Type = Endpoints::EndpointType::Pbs;
    pbsEndpoint.Url = QStringLiteral("https://127.0.0.1:8007");
    const HostSshConfig config{pbsEndpoint.Id, host->Sshd().Port(), Endpoints::AuthMethod::Identity,
                               *endpoint.Auth.CredentialId, std::nullopt};
    const auto stopped = WaitFor(
        pbs.PerformHostActionAsync(pbsEndpoint, config, HostPowerAction::Shutdown, Async::CancellationToken::None()));
    EXPECT_EQ(stopped.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(stopped).toStdString();
    EXPECT_EQ(stopped.Data,
              QStringLiteral("The host is shutting down: the connection closed after the shutdown command was sent."));

    const auto windowsRestart =
        WaitFor(windows.PerformHostActionAsync(endpoint, HostPowerAction::Restart, Async::CancellationToken::None()));
    EXPECT_EQ(windowsRestart.State, ConnectivityState::Reachable)
        << Tollgard::Tests::PollMessage(windowsRestart).toStdString();
    EXPECT_TRUE(windowsRestart.Data.startsWith(QStringLiteral("The host is restarting")));

    // Only the power command is read this way: a statistics poll whose
    // connection drops is a failure.
    host->AnswerByGoingDown(WindowsHostStatsSshService::StatsCommand(), Ending::Drop);
    const auto poll = WaitFor(windows.GetStatsAsync(endpoint, Async::CancellationToken::None()));
    EXPECT_EQ(poll.State, ConnectivityState::Unreachable);
}

TEST_F(FakeHostTest, LinuxPowerActionWithoutPrivilegeSaysWhatIsNeeded)
{
    HostStatsSshService linux(bed.Connector);
    endpoint.Type = Endpoints::EndpointType::Ssh;
    host->Answer(HostStatsSshService::PowerCommand(HostPowerAction::Shutdown), {}, PowerNeedsPrivilegeStatus,
                 "sudo: a password is required\n");
    const auto result =
        WaitFor(linux.PerformHostActionAsync(endpoint, HostPowerAction::Shutdown, Async::CancellationToken::None()));
    EXPECT_EQ(result.State, ConnectivityState::Unreachable);
    EXPECT_EQ(Tollgard::Tests::PollMessage(result),
              QStringLiteral("Shutting down the host needs root, or sudo without a password for "
                             "poweroff (sudo: a password is required)."));
    // Any other failure keeps the host's own words.
    host->Answer(HostStatsSshService::PowerCommand(HostPowerAction::Restart), {}, 1,
                 "Failed to talk to init daemon.\n");
    EXPECT_EQ(Tollgard::Tests::PollMessage(WaitFor(
                  linux.PerformHostActionAsync(endpoint, HostPowerAction::Restart, Async::CancellationToken::None()))),
              QStringLiteral("Failed to talk to init daemon."));
}

TEST_F(FakeHostTest, LinuxProcessListFailureIsAFailureWithTheHostsReason)
{
    ProcessListSshService service(bed.Connector);
    endpoint.Type = Endpoints::EndpointType::Ssh;
    host->Answer(ProcessListSshService::ProcessListCommand(), {}, 1,
                 "ps: unrecognized option '--sort=-pcpu'\nBusyBox v1.35.0 multi-call binary.\n\nUsage: ps [-o COL1]\n");
    const auto failed = WaitFor(service.GetProcessesAsync(endpoint, Async::CancellationToken::None()));
    EXPECT_EQ(failed.State, ConnectivityState::Unreachable);
    EXPECT_EQ(Tollgard::Tests::PollMessage(failed),
              QStringLiteral("The process list could not be read: ps: unrecognized option '--sort=-pcpu'"));
    host->Answer(ProcessListSshService::ProcessListCommand(), {}, 1);
    EXPECT_EQ(
        Tollgard::Tests::PollMessage(WaitFor(service.GetProcessesAsync(endpoint, Async::CancellationToken::None()))),
        QStringLiteral("The process list could not be read: Command failed (exit 1)."));
}

TEST_F(FakeHostTest, WindowsStatisticsAndProcessFailuresCarryTheHostsReason)
{
    WindowsHostStatsSshService stats(bed.Connector, clock.Make());
    WindowsProcessListSshService processes(bed.Connector);
    struct Case {
        const char* Name;
        QByteArray StandardError;
        QString Expected;
    };
    const Case cases[] = {
        // Written by the scripts' E as UTF-8.
        {"UTF-8", "Ung\xC3\xBCltige Klasse \"Win32_OperatingSystem\"\n",
         QString::fromUtf8("Ung\u00FCltige Klasse \"Win32_OperatingSystem\"")},
        // PowerShell's own error, before the script ran.
        {"CLIXML",
         "#< CLIXML\r\n<Objs Version=\"1.1.0.1\" xmlns=\"http://schemas.microsoft.com/powershell/2004/04\">"
         "<S S=\"Error\">Zugriff verweigert_x000D__x000A_</S></Objs>",
         QStringLiteral("Zugriff verweigert")},
        {"nothing said", {}, QStringLiteral("Command failed (exit 1).")},
    };
    for (const auto& c : cases) {
        host->Answer(WindowsHostStatsSshService::StatsCommand(), {}, 1, c.StandardError);
        host->Answer(WindowsProcessListSshService::ProcessListScript(), {}, 1, c.StandardError);
        const auto poll = WaitFor(stats.GetStatsAsync(endpoint, Async::CancellationToken::None()));
        EXPECT_EQ(poll.State, ConnectivityState::Unreachable) << c.Name;
        EXPECT_EQ(Tollgard::Tests::PollMessage(poll), c.Expected) << c.Name;
        const auto list = WaitFor(processes.GetProcessesAsync(endpoint, Async::CancellationToken::None()));
        EXPECT_EQ(Tollgard::Tests::PollMessage(list), c.Expected) << c.Name;
    }

    // taskkill runs inside PowerShell, which reads its console text and
    // writes it as UTF-8.
    const QString kill = WindowsProcessListSshService::KillCommand(3388);
    EXPECT_TRUE(
        PowerShell::DecodeEncodedCommand(kill)->contains(QStringLiteral("try{taskkill.exe /F /PID 3388 2>&1}")));
    host->Answer(kill, {}, 128, "FEHLER: Der Prozess \"3388\" wurde nicht gefunden.\n");
    EXPECT_EQ(Tollgard::Tests::PollMessage(
                  WaitFor(processes.KillProcessAsync(endpoint, 3388, Async::CancellationToken::None()))),
              QStringLiteral("FEHLER: Der Prozess \"3388\" wurde nicht gefunden."));
}

TEST_F(FakeHostTest, WindowsReadingsThatCouldNotBeTakenAreMissingNotZero)
{
    WindowsHostStatsSshService service(bed.Connector, clock.Make());
    QByteArray json = Fixture(QStringLiteral("windows-stats.json")).trimmed();
    json.chop(1);
    json += ",\"Unavailable\":[\"Win32_PerfRawData_PerfDisk_PhysicalDisk\",\"Win32_PerfRawData_PerfOS_System\"]}";
    host->Answer(WindowsHostStatsSshService::StatsCommand(), json);

    const auto result = WaitFor(service.GetStatsAsync(endpoint, Async::CancellationToken::None()));
    ASSERT_EQ(result.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(result).toStdString();
    const HostSystemStats& s = result.Data;
    EXPECT_EQ(s.UnavailableReadings,
              (QStringList{"Win32_PerfRawData_PerfDisk_PhysicalDisk", "Win32_PerfRawData_PerfOS_System"}));
    for (const double missing : {s.DiskReadBytesPerSecond, s.DiskWriteBytesPerSecond, s.DiskReadIops, s.DiskWriteIops,
                                 s.DiskReadLatencyMs, s.DiskWriteLatencyMs, s.LoadAverage1Min, s.LoadAverage15Min}) {
        EXPECT_TRUE(std::isnan(missing));
    }
    // What came from elsewhere is read as before.
    EXPECT_EQ(s.SwapUsedBytes, 536870912);
    EXPECT_FALSE(std::isnan(s.CpuUsagePercent));

    // The missing queue length was not taken as 0: the next full poll starts the averages.
    host->Answer(WindowsHostStatsSshService::StatsCommand(), Fixture(QStringLiteral("windows-stats.json")));
    clock.Now = clock.Now.addSecs(60);
    EXPECT_EQ(WaitFor(service.GetStatsAsync(endpoint, Async::CancellationToken::None())).Data.LoadAverage1Min, 4);
}

TEST_F(LinuxHostTest, PowerActionOfAnAccountWithoutRootSaysWhatItNeeds)
{
    // The test account is not root and may not use sudo (or there is none):
    // the real command stops at that and never reaches reboot.
    HostStatsSshService service(bed.Connector);
    const auto result =
        WaitFor(service.PerformHostActionAsync(endpoint, HostPowerAction::Restart, Async::CancellationToken::None()));
    EXPECT_EQ(result.State, ConnectivityState::Unreachable);
    EXPECT_TRUE(Tollgard::Tests::PollMessage(result).startsWith(
        QStringLiteral("Restarting the host needs root, or sudo without a password for reboot (sudo: ")))
        << Tollgard::Tests::PollMessage(result).toStdString();
}

namespace {

// A host whose every command meets busybox's applets alone (as on Alpine,
// OpenWrt or a NAS): the session's PATH holds nothing else.
class BusyboxHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOLLGARD_REQUIRE_SSHD();
        TOLLGARD_REQUIRE_AVAILABLE("busybox", BusyboxTools::UnavailableReason());
        ASSERT_TRUE(tools.isValid());
        ::chmod(QFile::encodeName(tools.path()).constData(), 0755);
        ASSERT_TRUE(BusyboxTools::Install(tools.path() + QStringLiteral("/bin")));
        sshd = SshdFixture::Start(SshdFixture::Options{.SessionPath = tools.path() + QStringLiteral("/bin")});
        ASSERT_TRUE(sshd);
        endpoint = bed.PasswordEndpoint(*sshd);
    }

    QTemporaryDir tools;
    SshTestBed bed;
    std::unique_ptr<SshdFixture> sshd;
    Endpoints::EndpointConfig endpoint;
};

} // namespace

namespace {

// The processes of this machine at this moment.
std::set<int> LivePids()
{
    std::set<int> pids;
    if (DIR* proc = ::opendir("/proc")) {
        while (const dirent* entry = ::readdir(proc)) {
            const int pid = std::atoi(entry->d_name);
            if (pid > 0) {
                pids.insert(pid);
            }
        }
        ::closedir(proc);
    }
    return pids;
}

// Every process seen while something ran (sampled every few milliseconds on
// a thread of its own), and those alive from its start to its end.
struct ProcessWatch {
    std::set<int> first = LivePids();
    std::set<int> seen = first;
    std::atomic<bool> stop{false};
    std::thread sampler{[this] {
        while (!stop) {
            const auto now = LivePids();
            seen.insert(now.begin(), now.end());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }};
    std::set<int> throughout;

    void End()
    {
        stop = true;
        sampler.join();
        const auto last = LivePids();
        seen.insert(last.begin(), last.end());
        std::set_intersection(first.begin(), first.end(), last.begin(), last.end(),
                              std::inserter(throughout, throughout.end()));
    }
};

} // namespace

TEST_F(BusyboxHostTest, ProcessListComesFromProcWithBytesUsersAndCommandLines)
{
    ProcessListSshService service(bed.Connector);
    ProcessWatch watch;
    const auto list = WaitFor(service.GetProcessesAsync(endpoint, Async::CancellationToken::None()));
    watch.End();
    ASSERT_EQ(list.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(list).toStdString();
    // The busiest processes of a machine running this suite are mostly other
    // tests, and one that ends between the reads and the listing drops out
    // (of the twice as many candidates, fewer than asked for may be left);
    // yet most of those alive from start to end are always there to list,
    // and every process listed was alive while the list was read (it was
    // read twice a second apart, so the sampler saw it).
    ASSERT_LE(list.Data.size(), MaxProcessCount);
    const auto listable = std::min<qsizetype>(MaxProcessCount, static_cast<qsizetype>(watch.throughout.size()));
    EXPECT_GE(list.Data.size() * 2, listable)
        << list.Data.size() << " listed of " << watch.throughout.size() << " processes alive throughout";
    for (const ProcessInfo& row : list.Data) {
        EXPECT_TRUE(watch.seen.contains(row.Pid))
            << "no process " << row.Pid << " (" << row.Name.toStdString() << ") ran while the list was read";
    }
    int compared = 0;
    int agreed = 0;
    for (qsizetype i = 0; i < list.Data.size(); ++i) {
        const ProcessInfo& row = list.Data[i];
        EXPECT_GT(row.Pid, 0);
        EXPECT_GE(row.CpuPercent, 0);
        EXPECT_EQ(row.MemoryBytes % 1024, 0) << row.Name.toStdString();
        if (i > 0) {
            EXPECT_LE(row.CpuPercent, list.Data[i - 1].CpuPercent);
        }
        // procps on this machine names the same user and command line, for
        // the processes that still run. Some change both meanwhile (an sshd
        // session drops its privileges and renames itself), so most must agree.
        const auto ps = RunProcess(QStringLiteral("ps"), {QStringLiteral("-o"), QStringLiteral("user:32=,args="),
                                                          QStringLiteral("-p"), QString::number(row.Pid)});
        const QStringList fields = QString::fromUtf8(ps.StdOut).simplified().split(u' ');
        if (ps.ExitCode != 0 || fields.size() < 2) {
            continue;
        }
        ++compared;
        agreed += row.User == fields[0] && row.Name == QStringList(fields.mid(1)).join(u' ') ? 1 : 0;
        EXPECT_FALSE(row.User.isEmpty());
        EXPECT_FALSE(row.Name.isEmpty());
    }
    EXPECT_GE(agreed * 2, compared) << agreed << " of " << compared;
}

// busybox's ash words a failed kill its own way; the outcome is the same.
TEST_F(BusyboxHostTest, KillRefusalsAreToldByTheirStatus)
{
    ProcessListSshService service(bed.Connector);
    QProcess ended;
    ended.start(QStringLiteral("sleep"), {QStringLiteral("300")});
    ASSERT_TRUE(ended.waitForStarted());
    const auto pid = static_cast<std::int32_t>(ended.processId());
    ended.kill();
    ASSERT_TRUE(ended.waitForFinished(5000));
    ExpectKillRefusals(service, endpoint, pid);
}

TEST_F(BusyboxHostTest, StatisticsReadThisMachine)
{
    HostStatsSshService service(bed.Connector);
    const auto result = WaitFor(service.GetStatsAsync(endpoint, Async::CancellationToken::None()));
    ASSERT_EQ(result.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(result).toStdString();
    const auto nproc = RunProcess(QStringLiteral("nproc"), {});
    EXPECT_EQ(result.Data.CpuCoreCount, QString::fromUtf8(nproc.StdOut).trimmed().toInt());
    EXPECT_EQ(result.Data.MemoryTotalBytes, MemTotalKb() * 1024);
    EXPECT_GT(result.Data.DiskTotalBytes, 0);
    EXPECT_NE(result.Data.CpuModelName, QStringLiteral("Unknown CPU"));
    EXPECT_EQ(result.Data.PerCoreCpuUsagePercent.size(), result.Data.CpuCoreCount);
}

TEST(ProcessListScriptTest, WithNeitherPsNorAwkTheScriptFailsWithPsOwnWords)
{
    TOLLGARD_REQUIRE_AVAILABLE("busybox", BusyboxTools::UnavailableReason());
    QTemporaryDir tools;
    ASSERT_TRUE(BusyboxTools::Install(tools.path(), {QStringLiteral("awk")}));
    const auto run = RunProcess(QStringLiteral("/usr/bin/env"),
                                {QStringLiteral("-i"), QStringLiteral("PATH=") + tools.path(), QStringLiteral("sh"),
                                 QStringLiteral("-c"), ProcessListSshService::ProcessListScript()});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.StdOut.isEmpty());
    EXPECT_TRUE(run.StdErr.startsWith("ps: unrecognized option")) << run.StdErr.toStdString();
    // The script travels single-quoted through any login shell.
    EXPECT_FALSE(ProcessListSshService::ProcessListScript().contains(u'\''));
    EXPECT_FALSE(ProcessListSshService::ProcessListScript().contains(QStringLiteral("\\\\")));
}
