#include "core/host/HostStatsSshService.h"
#include "core/host/PbsHostControlSshService.h"
#include "core/host/ProcessListSshService.h"
#include "core/host/WindowsHostStatsSshService.h"

#include "core/async/WaitFor.h"
#include "core/host/HostDemoData.h"
#include "core/hyperv/HyperVCommands.h"
#include "core/ssh/PowerShell.h"
#include "tests/support/PowerShellLiteral.h"
#include "tests/support/RunProcess.h"
#include "tests/support/SshTestBed.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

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
        WriteFile(script, QStringLiteral(
                              "#!/bin/sh\n"
                              "d='%1'\n"
                              "printf '%s\\n' \"$SSH_ORIGINAL_COMMAND\" >> \"$d/commands.log\"\n"
                              "h=$(printf '%s' \"$SSH_ORIGINAL_COMMAND\" | sha1sum | cut -c1-40)\n"
                              "[ -f \"$d/answers/$h.out\" ] || exit 0\n"
                              "cat \"$d/answers/$h.out\"; cat \"$d/answers/$h.err\" >&2\n"
                              "exit $(cat \"$d/answers/$h.rc\")\n")
                              .arg(m_dir)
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

// A clock that moves only when the service waits, so the 90-second guest
// phase runs at once; `onWait` lets a test change the host between passes.
struct FakeClock {
    QDateTime Now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    QList<std::chrono::milliseconds> Waits;
    std::function<void()> OnWait;
    // Time each command "takes" on the host, to model passes that cross the deadline.
    std::chrono::milliseconds PerCommand{0};

    WindowsHostStatsSshService::Clock Make()
    {
        WindowsHostStatsSshService::Clock clock;
        clock.Now = [this] {
            const QDateTime now = Now;
            Now = Now.addMSecs(PerCommand.count());
            return now;
        };
        clock.Wait = [this](std::chrono::milliseconds delay, Async::CancellationToken) -> QCoro::Task<> {
            Waits.append(delay);
            Now = Now.addMSecs(delay.count());
            if (OnWait) {
                OnWait();
            }
            co_return;
        };
        return clock;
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

    const auto stats = WaitFor(linux.GetStatsAsync(lin, {}));
    EXPECT_EQ(stats.State, ConnectivityState::Reachable);
    EXPECT_EQ(stats.Latency, 40ms);
    EXPECT_EQ(stats.Data.CpuCoreCount, 2);
    const auto winStats = WaitFor(windows.GetStatsAsync(win, {}));
    EXPECT_EQ(winStats.Latency, 55ms);
    EXPECT_EQ(winStats.Data.CpuCoreCount, 4);

    const auto processes = WaitFor(linuxProcesses.GetProcessesAsync(lin, {}));
    EXPECT_EQ(processes.Data.size(), 7);
    EXPECT_FALSE(processes.Latency);
    EXPECT_EQ(WaitFor(windowsProcesses.GetProcessesAsync(win, {})).Data.size(), 7);

    for (const auto& result : {WaitFor(linuxProcesses.KillProcessAsync(lin, 1234, {})),
                               WaitFor(windowsProcesses.KillProcessAsync(win, -1, {})),
                               WaitFor(linux.PerformHostActionAsync(lin, HostPowerAction::Restart, {})),
                               WaitFor(windows.PerformHostActionAsync(win, static_cast<HostPowerAction>(7), {})),
                               WaitFor(pbs.PerformHostActionAsync(lin, {}, HostPowerAction::Shutdown, {}))}) {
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
            const auto result = WaitFor(service->KillProcessAsync(endpoint, pid, {}));
            EXPECT_EQ(result.State, ConnectivityState::Unreachable);
            ASSERT_TRUE(result.ErrorMessage);
            EXPECT_TRUE(result.ErrorMessage->contains(QString::number(pid))) << result.ErrorMessage->toStdString();
        }
    }
    EXPECT_EQ(bed.BeforeConnect.Checks, 0);
}

TEST(HostServicesCommandsTest, CommandTextsKeepTheirShapes)
{
    EXPECT_EQ(ProcessListSshService::ProcessListCommand().size(), 56 + 2);
    EXPECT_TRUE(ProcessListSshService::ProcessListCommand().endsWith(QStringLiteral("15")));
    EXPECT_EQ(ProcessListSshService::KillCommand(1234), QStringLiteral("kill -9 1234"));
    EXPECT_EQ(WindowsProcessListSshService::KillCommand(1234), QStringLiteral("taskkill /F /PID 1234"));
    for (const QString& line : {WindowsHostStatsSshService::StatsCommand(), WindowsProcessListSshService::ProcessListScript()}) {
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
    const auto result = WaitFor(service.GetStatsAsync(endpoint, {}));
    ASSERT_EQ(result.State, ConnectivityState::Reachable) << result.ErrorMessage.value_or(QString()).toStdString();
    const auto& s = result.Data;

    const auto nproc = RunProcess(QStringLiteral("nproc"), {});
    EXPECT_EQ(s.CpuCoreCount, QString::fromUtf8(nproc.StdOut).trimmed().toInt());
    EXPECT_EQ(s.PerCoreCpuUsagePercent.size(), s.CpuCoreCount);
    EXPECT_EQ(s.MemoryTotalBytes, MemTotalKb() * 1024);
    const double uptime = FileText(QStringLiteral("/proc/uptime")).split(QLatin1Char(' ')).value(0).toDouble();
    EXPECT_NEAR(std::chrono::duration<double>(s.Uptime).count(), uptime, 2.0);
    const auto df = RunProcess(QStringLiteral("df"), {QStringLiteral("-B1"), QStringLiteral("--output=size"), QStringLiteral("/")});
    EXPECT_EQ(s.DiskTotalBytes, QString::fromUtf8(df.StdOut).split(QLatin1Char('\n'), Qt::SkipEmptyParts).last().trimmed().toLongLong());
    EXPECT_GT(s.DiskUsedBytes, 0);
    EXPECT_NE(s.CpuModelName, QString());
    EXPECT_TRUE(s.CpuUsagePercent >= 0 && s.CpuUsagePercent <= 100);
    EXPECT_GE(s.NetworkTotalReceivedBytes, 0);
}

TEST_F(LinuxHostTest, ProcessListHasNoHeaderRowAndKillEndsAProcess)
{
    ProcessListSshService service(bed.Connector);
    const auto list = WaitFor(service.GetProcessesAsync(endpoint, {}));
    ASSERT_EQ(list.State, ConnectivityState::Reachable) << list.ErrorMessage.value_or(QString()).toStdString();
    // A header line would leave one process fewer than asked for.
    EXPECT_EQ(list.Data.size(), MaxProcessCount);
    for (const auto& row : list.Data) {
        EXPECT_GT(row.Pid, 0);
        EXPECT_FALSE(row.User.isEmpty());
    }

    // A sleep owned by the test account, which the kill action logs in as.
    QProcess sleeper;
    sleeper.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid"), QString::fromLatin1(SshdFixture::User),
                                              QStringLiteral("--regid"), QString::fromLatin1(SshdFixture::User),
                                              QStringLiteral("--clear-groups"), QStringLiteral("sleep"), QStringLiteral("300")});
    ASSERT_TRUE(sleeper.waitForStarted());
    const auto pid = static_cast<std::int32_t>(sleeper.processId());
    const auto killed = WaitFor(service.KillProcessAsync(endpoint, pid, {}));
    EXPECT_EQ(killed.State, ConnectivityState::Reachable) << killed.ErrorMessage.value_or(QString()).toStdString();
    // The event loop of the kill may already have reaped it.
    ASSERT_TRUE(sleeper.state() == QProcess::NotRunning || sleeper.waitForFinished(5000));
    EXPECT_EQ(sleeper.exitStatus(), QProcess::CrashExit);

    // The sleeper's id is free now: the host's own error text comes back.
    const auto missing = WaitFor(service.KillProcessAsync(endpoint, pid, {}));
    EXPECT_EQ(missing.State, ConnectivityState::Unreachable);
    EXPECT_TRUE(missing.ErrorMessage.value_or(QString()).contains(QStringLiteral("No such process")))
        << missing.ErrorMessage.value_or(QString()).toStdString();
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
    const auto banner = WaitFor(service.GetStatsAsync(endpoint, {}));
    EXPECT_EQ(banner.State, ConnectivityState::Unreachable);
    EXPECT_TRUE(banner.ErrorMessage.has_value());

    host->Answer(command, Fixture(QStringLiteral("windows-stats.json")));
    const auto first = WaitFor(service.GetStatsAsync(endpoint, {}));
    ASSERT_EQ(first.State, ConnectivityState::Reachable) << first.ErrorMessage.value_or(QString()).toStdString();
    EXPECT_EQ(first.Data.LoadAverage1Min, 4);
    EXPECT_EQ(first.Data.LoadAverage15Min, 4);
    EXPECT_EQ(first.Data.CpuModelName, QStringLiteral("Intel(R) Xeon(R) Silver 4210R CPU @ 2.40GHz"));
    EXPECT_EQ(first.Data.SwapUsedBytes, 536870912);
    EXPECT_EQ(first.Data.DiskReadLatencyMs, 4);

    clock.Now = clock.Now.addSecs(60);
    host->Answer(command, Fixture(QStringLiteral("windows-stats.json")).replace("\"ProcessorQueueLength\":4", "\"ProcessorQueueLength\":0"));
    const auto second = WaitFor(service.GetStatsAsync(endpoint, {}));
    EXPECT_NEAR(second.Data.LoadAverage1Min, 1.4715, 1e-4);
    EXPECT_NEAR(second.Data.LoadAverage5Min, 3.2749, 1e-4);
    EXPECT_NEAR(second.Data.LoadAverage15Min, 3.7420, 1e-4);

    // Another endpoint keeps averages of its own.
    auto other = endpoint;
    other.Id = QUuid::createUuid();
    EXPECT_EQ(WaitFor(service.GetStatsAsync(other, {})).Data.LoadAverage5Min, 0);

    host->Answer(command, "null");
    const auto empty = WaitFor(service.GetStatsAsync(endpoint, {}));
    EXPECT_EQ(empty.State, ConnectivityState::Unreachable);
    EXPECT_EQ(empty.ErrorMessage, QStringLiteral("The host printed no statistics."));
    for (const QString& line : host->Commands()) {
        EXPECT_EQ(line, command);
    }
}

TEST_F(FakeHostTest, WindowsProcessListAndKill)
{
    WindowsProcessListSshService service(bed.Connector);
    host->Answer(WindowsProcessListSshService::ProcessListScript(), Fixture(QStringLiteral("windows-processes.json")));
    const auto list = WaitFor(service.GetProcessesAsync(endpoint, {}));
    ASSERT_EQ(list.State, ConnectivityState::Reachable) << list.ErrorMessage.value_or(QString()).toStdString();
    ASSERT_EQ(list.Data.size(), 2);
    EXPECT_EQ(list.Data[0], (Host::ProcessInfo{2244, QStringLiteral("sqlservr"), QString(), 4.5, 440401920}));

    host->Answer(WindowsProcessListSshService::KillCommand(3388), {}, 128,
                 "ERROR: The process \"3388\" not found.\r\n");
    const auto kill = WaitFor(service.KillProcessAsync(endpoint, 3388, {}));
    EXPECT_EQ(kill.State, ConnectivityState::Unreachable);
    EXPECT_EQ(kill.ErrorMessage, QStringLiteral("ERROR: The process \"3388\" not found."));
}

TEST_F(FakeHostTest, WindowsPowerActionShutsDownRunningGuestsUntilTheDeadline)
{
    using namespace HyperV;
    WindowsHostStatsSshService service(bed.Connector, clock.Make());
    const QString a = QString::fromUtf8("x\u2019;Remove-Item C:\\t;\u2019");
    const QString b = QStringLiteral("a&calc");
    host->Answer(HyperVCommands::RunningVmListCommand(), (a + QStringLiteral("\r\n  ") + b + QStringLiteral(" \r\n\r\n")).toUtf8());
    host->Answer(HyperVCommands::VmStateCommand(a), " Running \r\n");
    host->Answer(HyperVCommands::VmStateCommand(b), "Running\r\n");
    // A stops during the first wait; B never does. Each pass takes 3 s.
    clock.OnWait = [&] {
        host->Answer(HyperVCommands::VmStateCommand(a), "running\r\n");
        clock.Now = clock.Now.addSecs(3);
    };
    host->Answer(WindowsHostStatsSshService::PowerCommand(HostPowerAction::Restart), "ok\r\n");

    const auto result = WaitFor(service.PerformHostActionAsync(endpoint, HostPowerAction::Restart, {}));
    ASSERT_EQ(result.State, ConnectivityState::Reachable) << result.ErrorMessage.value_or(QString()).toStdString();
    EXPECT_EQ(result.Data, QStringLiteral("ok\r\n"));

    // Checks before each wait at 0, 8, ..., 88 s: twelve passes, the last one
    // ending past the 90 s deadline, then the power command regardless.
    QStringList expected = {HyperVCommands::RunningVmListCommand(),
                            HyperVCommands::ActionCommand(a, HyperVVmAction::Shutdown),
                            HyperVCommands::ActionCommand(b, HyperVVmAction::Shutdown),
                            HyperVCommands::VmStateCommand(a), HyperVCommands::VmStateCommand(b)};
    for (int pass = 1; pass < 12; ++pass) {
        expected << HyperVCommands::VmStateCommand(b);
    }
    expected << WindowsHostStatsSshService::PowerCommand(HostPowerAction::Restart);
    EXPECT_EQ(host->Commands(), expected);
    EXPECT_EQ(clock.Waits, QList<std::chrono::milliseconds>(12, 5000ms));

    // Each hostile name stays one literal in the decoded shut-down script.
    for (const QString& name : {a, b}) {
        const QString script = *PowerShell::DecodeEncodedCommand(HyperVCommands::ActionCommand(name, HyperVVmAction::Shutdown));
        const qsizetype start = script.indexOf(QStringLiteral("(V '")) + 4;
        qsizetype end = 0;
        EXPECT_EQ(ReadSingleQuotedLiteral(script, start, end), name);
        EXPECT_TRUE(script.mid(end).startsWith(QStringLiteral(") -Force}")));
    }
}

TEST_F(FakeHostTest, PowerActionsWithoutGuestsAndTheirFailures)
{
    WindowsHostStatsSshService windows(bed.Connector, clock.Make());
    host->Answer(HyperV::HyperVCommands::RunningVmListCommand(), "\r\n  \n");
    host->Answer(WindowsHostStatsSshService::PowerCommand(HostPowerAction::Shutdown), {}, 1, "  Access is denied.\r\n");
    const auto denied = WaitFor(windows.PerformHostActionAsync(endpoint, static_cast<HostPowerAction>(7), {}));
    EXPECT_EQ(denied.State, ConnectivityState::Unreachable);
    EXPECT_EQ(denied.ErrorMessage, QStringLiteral("Access is denied."));
    EXPECT_EQ(host->Commands(), (QStringList{HyperV::HyperVCommands::RunningVmListCommand(),
                                             WindowsHostStatsSshService::PowerCommand(HostPowerAction::Shutdown)}));
    EXPECT_TRUE(clock.Waits.isEmpty());

    // Linux and Backup Server nodes: the fake answers the power command itself.
    HostStatsSshService linux(bed.Connector);
    PbsHostControlSshService pbs(bed.Connector);
    endpoint.Type = Endpoints::EndpointType::Ssh;
    EXPECT_EQ(WaitFor(linux.PerformHostActionAsync(endpoint, HostPowerAction::Restart, {})).State,
              ConnectivityState::Reachable);
    Endpoints::EndpointConfig pbsEndpoint;
    pbsEndpoint.Id = QUuid::createUuid();
    pbsEndpoint.Type = Endpoints::EndpointType::Pbs;
    pbsEndpoint.DisplayName = QStringLiteral("backup");
    pbsEndpoint.Url = QStringLiteral("https://127.0.0.1:8007");
    const HostSshConfig config{pbsEndpoint.Id, host->Sshd().Port(), Endpoints::AuthMethod::Identity,
                               *endpoint.Auth.CredentialId, std::nullopt};
    const auto node = WaitFor(pbs.PerformHostActionAsync(pbsEndpoint, config, HostPowerAction::Shutdown, {}));
    EXPECT_EQ(node.State, ConnectivityState::Reachable) << node.ErrorMessage.value_or(QString()).toStdString();
    EXPECT_EQ(node.Endpoint, config.ToEndpointConfig(pbsEndpoint));
    EXPECT_EQ(host->Commands().mid(2), (QStringList{HostStatsSshService::PowerCommand(HostPowerAction::Restart),
                                                    HostStatsSshService::PowerCommand(HostPowerAction::Shutdown)}));

    // A stored target without a port (read as 0), or with one out of range, is
    // a failed result naming the port, and nothing is sent.
    for (const int port : {0, -1, 65536}) {
        HostSshConfig broken = config;
        broken.Port = port;
        const auto refused = WaitFor(pbs.PerformHostActionAsync(pbsEndpoint, broken, HostPowerAction::Shutdown, {}));
        EXPECT_EQ(refused.State, ConnectivityState::Unreachable);
        EXPECT_EQ(refused.ErrorMessage,
                  QStringLiteral("The port in \"127.0.0.1:%1\" is not between 1 and 65535.").arg(port));
    }
    EXPECT_EQ(host->Commands().size(), 4);
}
