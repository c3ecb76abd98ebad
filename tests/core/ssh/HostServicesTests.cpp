#include "core/ssh/HostStatsSshService.h"

#include "core/async/WaitFor.h"
#include "core/demo/DemoDataProvider.h"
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
    FakeHost()
    {
        m_sshd = SshdFixture::Start(SshdFixture::Options{.ForceCommand = QString()});
        // Replaced below once the folder is known; sshd is restarted with it.
    }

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

QString Decode(const QString& line)
{
    return PowerShell::DecodeEncodedCommand(line).value_or(line);
}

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
    HostStatsSshService linux(bed.Credentials, bed.HostKeys, bed.DynamicDns);
    WindowsHostStatsSshService windows(bed.Credentials, bed.HostKeys, bed.DynamicDns);
    ProcessListSshService linuxProcesses(bed.Credentials, bed.HostKeys, bed.DynamicDns);
    WindowsProcessListSshService windowsProcesses(bed.Credentials, bed.HostKeys, bed.DynamicDns);
    PbsHostControlSshService pbs(bed.Credentials, bed.HostKeys, bed.DynamicDns);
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
    EXPECT_EQ(bed.DynamicDns.EnsureCalls, 0);
}

TEST(HostServicesDemoTest, NonPositiveProcessIdsAreRefusedBeforeAnythingIsSent)
{
    SshTestBed bed;
    ProcessListSshService linux(bed.Credentials, bed.HostKeys, bed.DynamicDns);
    WindowsProcessListSshService windows(bed.Credentials, bed.HostKeys, bed.DynamicDns);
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
    EXPECT_EQ(bed.DynamicDns.EnsureCalls, 0);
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
    EXPECT_EQ(WindowsHostStatsSshService::Escape(QString::fromUtf8("a\u2019b'c")), QString::fromUtf8("a\u2019\u2019b''c"));
}
