// Actions over SSH against the loopback sshd under a ForceCommand, the way a
// restricted account on a managed host runs every command: once sent, an
// action runs to its end whatever its caller does; only the connect can be
// called off.
#include "core/async/WaitFor.h"
#include "core/ssh/PosixShell.h"
#include "core/ssh/SshServiceBase.h"
#include "core/ssh/SshTexts.h"
#include "tests/support/BusyboxTools.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SpinUntil.h"
#include "tests/support/SshTestBed.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include "tests/support/PollFailure.h"

using namespace Tollgard::Core;
using namespace Tollgard::Core::Ssh;
using namespace Tollgard::Tests;
using Tollgard::Core::Async::WaitFor;
using Monitoring::ConnectivityState;
using namespace std::chrono_literals;

namespace {

using PollResult = Monitoring::EndpointPollResult<QString>;

// A forced command that runs what the client asked for, written into the
// folder; empty when it could not be written. sshd passes no signal to a
// forced command: a caller's cancel can only close the channel.
QString WriteForcedCommand(const QTemporaryDir& dir)
{
    const QString script = dir.filePath(QStringLiteral("forced.sh"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    file.write("#!/bin/sh\nexec /bin/sh -c \"$SSH_ORIGINAL_COMMAND\"\n");
    file.close();
    ::chmod(QFile::encodeName(script).constData(), 0755);
    return script;
}

// The base's two ways of running one command, open to the test.
class CommandService : private SshServiceBase {
public:
    explicit CommandService(ISshConnector& connector) : SshServiceBase(connector) {}
    QCoro::Task<PollResult> ReadAsync(Endpoints::EndpointConfig endpoint, QString command,
                                      Async::CancellationToken token)
    {
        return RunRequiringSuccessAsync(std::move(endpoint), std::move(command), std::move(token));
    }
    QCoro::Task<PollResult> ActAsync(Endpoints::EndpointConfig endpoint, QString command,
                                     Async::CancellationToken token)
    {
        return RunActionRequiringSuccessAsync(std::move(endpoint), std::move(command), std::move(token));
    }
};

class SshActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOLLGARD_REQUIRE_SSHD();
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0777);
        const QString script = WriteForcedCommand(m_dir);
        ASSERT_FALSE(script.isEmpty());
        m_sshd = SshdFixture::Start(SshdFixture::Options{.ForceCommand = script});
        ASSERT_TRUE(m_sshd);
        m_endpoint = m_bed.PasswordEndpoint(*m_sshd);
    }

    QString Log() const
    {
        QFile file(m_dir.filePath(QStringLiteral("steps")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // A restart in two steps, with a pause between them.
    QString TwoSteps() const
    {
        const QString log = m_dir.filePath(QStringLiteral("steps"));
        return QStringLiteral("echo stopped >> %1; sleep 1; echo started >> %1; echo done").arg(log);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<SshdFixture> m_sshd;
    SshTestBed m_bed;
    Endpoints::EndpointConfig m_endpoint;
    CommandService m_service{m_bed.Connector};
    // Short bounds on the host, so a wedged command ends within the test.
    SshConnector m_bounded{m_bed.Stores.Credentials,     m_bed.Stores.HostKeys,     nullptr,
                           SshConnector::ConnectTimeout, SshConnector::IdleTimeout, SshConnector::RemoteBounds{2s, 4s}};
    CommandService m_boundedService{m_bounded};
};

} // namespace

// The caller leaves between the two steps: the second step runs anyway and
// the action's outcome comes back, where a read gives up at once.
TEST_F(SshActionTest, ACallerLeavingMidwayLetsTheSecondStepRun)
{
    Async::CancellationTokenSource leaving;
    auto action = m_service.ActAsync(m_endpoint, TwoSteps(), leaving.Token());
    ASSERT_TRUE(SpinUntil([&] { return Log().contains(QLatin1String("stopped")); }, 20'000));
    leaving.Cancel();
    const PollResult result = WaitFor(std::move(action));
    EXPECT_EQ(result.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(result).toStdString();
    EXPECT_EQ(result.Data, QStringLiteral("done\n"));
    EXPECT_EQ(Log(), QStringLiteral("stopped\nstarted\n"));

    QFile::remove(m_dir.filePath(QStringLiteral("steps")));
    Async::CancellationTokenSource reading;
    auto read = m_service.ReadAsync(m_endpoint, TwoSteps(), reading.Token());
    ASSERT_TRUE(SpinUntil([&] { return Log().contains(QLatin1String("stopped")); }, 20'000));
    reading.Cancel();
    EXPECT_THROW(WaitFor(std::move(read)), Async::OperationCanceledError);
}

// Called off before anything was sent: nothing runs.
TEST_F(SshActionTest, ACallerLeavingDuringTheConnectSendsNothing)
{
    Async::CancellationTokenSource leaving;
    leaving.Cancel();
    EXPECT_THROW(WaitFor(m_service.ActAsync(m_endpoint, TwoSteps(), leaving.Token())), Async::OperationCanceledError);
    QThread::msleep(300);
    EXPECT_EQ(Log(), QString());
}

// A poll of a command that never returns, given up by its caller: sshd
// passes no signal to a forced command, so only the host's own bound ends
// it. Each poll used to leave one such process behind for good.
TEST_F(SshActionTest, AWedgedCommandGivenUpEndsOnTheHost)
{
    const QString pidFile = m_dir.filePath(QStringLiteral("wedged"));
    Async::CancellationTokenSource poll;
    auto read = m_boundedService.ReadAsync(m_endpoint, QStringLiteral("echo $$ > %1; exec sleep 300").arg(pidFile),
                                           poll.Token());
    qint64 pid = 0;
    ASSERT_TRUE(SpinUntil(
        [&] {
            QFile file(pidFile);
            pid = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
            return pid > 0;
        },
        20'000));
    poll.Cancel();
    EXPECT_THROW(WaitFor(std::move(read)), Async::OperationCanceledError);
    EXPECT_TRUE(SpinUntil([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }, 15'000))
        << "the wedged command still runs on the host";

    // An action is bounded too, by its own longer bound; it fails there.
    QElapsedTimer clock;
    clock.start();
    const PollResult action =
        WaitFor(m_boundedService.ActAsync(m_endpoint, QStringLiteral("sleep 300"), Async::CancellationToken::None()));
    EXPECT_EQ(action.State, ConnectivityState::Unreachable);
    EXPECT_LT(clock.elapsed(), 20'000);
}

namespace {

using Noise = SshdFixture::Options::Noise;

// A read (its token can fire, though it never does here): its standard
// output, or also its exit status judged.
PollResult ReadThrough(ISshConnector& connector, const Endpoints::EndpointConfig& endpoint, const QString& command,
                       bool requireSuccess)
{
    Async::CancellationTokenSource never;
    SshEndpointOperations::Work<QString> work = [command, requireSuccess](SshClient& client,
                                                                          Async::CancellationToken token) {
        return requireSuccess ? SshEndpointOperations::RunCommandRequireSuccessAsync(client, command, token)
                              : SshEndpointOperations::RunCommandAsync(client, command, token);
    };
    return WaitFor(SshEndpointOperations::RunAsync<QString>(connector, endpoint, work, never.Token()));
}

// A host with GNU timeout, with busybox's or with none, and a login quiet on
// standard error or not.
struct WedgedHost {
    const char* Timeout;
    Noise LoginNoise;
};
std::string NoiseName(Noise noise)
{
    return noise == Noise::NoHome ? "NoHome" : noise == Noise::Bashrc ? "Bashrc" : "";
}
void PrintTo(const WedgedHost& host, std::ostream* out) { *out << host.Timeout << NoiseName(host.LoginNoise); }

// A read that never returns on a host whose sshd passes no signal to it (a
// forced command), polled again and again, with GNU timeout on the host,
// with busybox's, and with none, and on accounts whose login writes on
// standard error before every command (no home folder, a greeting
// ~/.bashrc): the script's own watchdog ends it, so at most one copy of it
// runs there at any time and none is left once its bound has passed; every
// poll's failure is told in our words. Short bounds stand in for the real
// ones: the client gives a read up after 2 s, the host ends it 5 s later.
class WedgedReadTest : public ::testing::TestWithParam<WedgedHost> {
protected:
    void SetUp() override
    {
        TOLLGARD_REQUIRE_SSHD();
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0777);
        const QString script = WriteForcedCommand(m_dir);
        ASSERT_FALSE(script.isEmpty());
        const QString kind = QString::fromLatin1(GetParam().Timeout);
        m_sleep = QStringLiteral("40%1").arg(qHash(kind + QString::number(int(GetParam().LoginNoise))) % 100000);
        // A compound command that hangs: a shell with a child in the
        // background and one in front.
        const QString tools = m_dir.filePath(QStringLiteral("tools"));
        QDir().mkpath(tools);
        QFile hang(tools + QStringLiteral("/hang"));
        ASSERT_TRUE(hang.open(QIODevice::WriteOnly));
        hang.write(QStringLiteral("#!/bin/sh\nsleep %1 & sleep %1\n").arg(m_sleep).toUtf8());
        hang.close();
        ::chmod(QFile::encodeName(hang.fileName()).constData(), 0755);
        QString path = tools + QStringLiteral(":/usr/bin:/bin");
        if (kind != QLatin1String("gnu")) {
            TOLLGARD_REQUIRE_PEER(BusyboxTools);
            const QString applets = m_dir.filePath(QStringLiteral("applets"));
            ASSERT_TRUE(BusyboxTools::Install(
                applets, kind == QLatin1String("none") ? QStringList{QStringLiteral("timeout")} : QStringList{}));
            path = tools + u':' + applets;
        }
        m_sshd = SshdFixture::Start(
            SshdFixture::Options{.ForceCommand = script, .SessionPath = path, .LoginNoise = GetParam().LoginNoise});
        ASSERT_TRUE(m_sshd);
        m_endpoint = m_bed.PasswordEndpoint(*m_sshd);
    }

    PollResult Read(const QString& command) { return ReadThrough(m_bounded, m_endpoint, command, false); }

    void TearDown() override
    {
        // The host's bound ends every copy; one the test left (a failure)
        // goes here, before its tools folder does.
        for (qint64 pid : HungPids(true)) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }

    // The processes of the hung tool's children on the host; with the tool's
    // own shell too, which runs from the moment a copy starts.
    QList<qint64> HungPids(bool withTool) const
    {
        QList<qint64> pids;
        const QByteArray sleeper = QByteArray("sleep\0", 6) + m_sleep.toLatin1() + '\0';
        const QByteArray tool = QFile::encodeName(m_dir.filePath(QStringLiteral("tools/hang")));
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs)) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (!cmdline.open(QIODevice::ReadOnly)) {
                continue;
            }
            const QByteArray line = cmdline.readAll();
            if (line == sleeper || (withTool && line.contains(tool))) {
                pids << pid.toLongLong();
            }
        }
        return pids;
    }
    int Hung() const { return static_cast<int>(HungPids(false).size()); }

    QTemporaryDir m_dir;
    QString m_sleep;
    std::unique_ptr<SshdFixture> m_sshd;
    SshTestBed m_bed;
    Endpoints::EndpointConfig m_endpoint;
    SshConnector m_bounded{
        m_bed.Stores.Credentials,     m_bed.Stores.HostKeys,     nullptr,
        SshConnector::ConnectTimeout, SshConnector::IdleTimeout, SshConnector::RemoteBounds{2s, 60s}};
};

} // namespace

TEST_P(WedgedReadTest, PollsOfAHungReadKeepAtMostOneCopyOnTheHost)
{
    const QString timeout = QString::fromLatin1(GetParam().Timeout);
    const bool gnu = timeout == QLatin1String("gnu");
    const PollResult probe =
        Read(QStringLiteral("timeout --version 2>&1 | head -n 1; command -v timeout || echo none"));
    EXPECT_EQ(probe.Data.contains(QLatin1String("GNU coreutils")), gnu) << probe.Data.toStdString();
    EXPECT_EQ(probe.Data.endsWith(QLatin1String("none\n")), timeout == QLatin1String("none"))
        << probe.Data.toStdString();

    int most = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { most = std::max(most, Hung()); });
    sampler.start(100);
    QStringList messages;
    QElapsedTimer clock;
    clock.start();
    // Until a second copy has run (the first ended on the host), which takes
    // one host bound and a little: the bound is counted by the host's shell,
    // slower on a loaded machine. And until a poll has found a copy still
    // running: a poll lands in that time (the host's bound past the client's)
    // only when its login is quick, which on a loaded machine may take a few
    // copies.
    while (
        (messages.count(SshTexts::CommandDidNotFinish(2)) < 2 || messages.count(SshTexts::EarlierRunStillRuns()) < 1) &&
        clock.elapsed() < 120'000) {
        const PollResult polled = Read(QStringLiteral("hang"));
        const QString message = Tollgard::Tests::PollMessage(polled);
        EXPECT_EQ(Tollgard::Tests::PollKind(polled), FailureKind::CommandTimedOut) << message.toStdString();
        EXPECT_TRUE(message == SshTexts::CommandDidNotFinish(2) || message == SshTexts::EarlierRunStillRuns())
            << message.toStdString();
        messages << message;
        SpinUntil([] { return false; }, 300);
    }
    sampler.stop();
    // One copy runs two sleeps.
    EXPECT_GE(most, 2) << "the hung read never ran";
    EXPECT_LE(most, 2) << "copies of the hung read piled up on the host";
    // Some polls found the earlier copy still running and started nothing;
    // once it had ended, a new copy ran.
    EXPECT_GE(messages.count(SshTexts::CommandDidNotFinish(2)), 2) << messages.join(u'\n').toStdString();
    EXPECT_GE(messages.count(SshTexts::EarlierRunStillRuns()), 1) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(SpinUntil([&] { return HungPids(true).isEmpty(); }, 30'000)) << "the hung read outlived its bound";
}

namespace {
const WedgedHost WedgedHosts[] = {{"gnu", Noise::None},
                                  {"busybox", Noise::None},
                                  {"none", Noise::None},
                                  {"gnu", Noise::NoHome},
                                  {"gnu", Noise::Bashrc}};
} // namespace

INSTANTIATE_TEST_SUITE_P(TimeoutKinds, WedgedReadTest, ::testing::ValuesIn(WedgedHosts), [](const auto& info) {
    return std::string(info.param.Timeout) + NoiseName(info.param.LoginNoise);
});

namespace {

// A real account whose login writes on standard error before every command.
class NoisyLoginTest : public ::testing::TestWithParam<Noise> {
protected:
    void SetUp() override
    {
        TOLLGARD_REQUIRE_SSHD();
        m_sshd = SshdFixture::Start(SshdFixture::Options{.LoginNoise = GetParam()});
        ASSERT_TRUE(m_sshd);
        m_endpoint = m_bed.PasswordEndpoint(*m_sshd);
    }

    PollResult ReadRequiringSuccess(const QString& command)
    {
        return ReadThrough(m_bed.Connector, m_endpoint, command, true);
    }

    std::unique_ptr<SshdFixture> m_sshd;
    SshTestBed m_bed;
    Endpoints::EndpointConfig m_endpoint;
};

} // namespace

// What the login said stands apart from what the command said: a failure
// is told by the command's own standard error, or by its exit status in
// our words when it wrote none; the login's line is never the sentence.
TEST_P(NoisyLoginTest, TheLoginsLineIsNeverTheCommandsWords)
{
    Async::CancellationTokenSource never;
    SshEndpointOperations::Work<SshCommandResult> execute = [](SshClient& client, Async::CancellationToken token) {
        return SshEndpointOperations::ExecuteAsync(client, QStringLiteral("echo out; echo own >&2"), token);
    };
    const auto raw =
        WaitFor(SshEndpointOperations::RunAsync<SshCommandResult>(m_bed.Connector, m_endpoint, execute, never.Token()));
    ASSERT_EQ(raw.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(raw).toStdString();
    const QByteArray said = GetParam() == Noise::NoHome ? QByteArray("Could not chdir to home directory")
                                                        : QByteArray(SshdFixture::BashrcGreeting);
    EXPECT_TRUE(raw.Data.LoginStandardError.contains(said)) << raw.Data.LoginStandardError.toStdString();
    EXPECT_EQ(raw.Data.StandardOutput, "out\n");
    EXPECT_EQ(raw.Data.StandardError, "own\n");

    const PollResult quiet = ReadRequiringSuccess(QStringLiteral("exit 3"));
    EXPECT_EQ(Tollgard::Tests::PollKind(quiet), FailureKind::HostError);
    EXPECT_EQ(Tollgard::Tests::PollMessage(quiet), SshTexts::CommandFailed(QStringLiteral("3")));
    EXPECT_EQ(Tollgard::Tests::PollStatement(quiet), UserText::Reason("ssh.commandFailed", {QStringLiteral("3")}));

    const PollResult spoken = ReadRequiringSuccess(QStringLiteral("echo 'no such container' >&2; exit 1"));
    EXPECT_EQ(Tollgard::Tests::PollKind(spoken), FailureKind::HostError);
    EXPECT_EQ(Tollgard::Tests::PollMessage(spoken), QStringLiteral("no such container"));
}

INSTANTIATE_TEST_SUITE_P(Accounts, NoisyLoginTest, ::testing::Values(Noise::NoHome, Noise::Bashrc),
                         [](const auto& info) { return NoiseName(info.param); });

// A host that never answered is told apart from one whose command hangs.
TEST_F(SshActionTest, AHostThatNeverAnswersIsNotAHungCommand)
{
    SshConnector quick{
        m_bed.Stores.Credentials,          m_bed.Stores.HostKeys, nullptr, 1500ms, SshConnector::IdleTimeout,
        SshConnector::RemoteBounds{2s, 4s}};
    CommandService service{quick};
    Async::CancellationTokenSource never;
    const PollResult hung = WaitFor(service.ReadAsync(m_endpoint, QStringLiteral("sleep 30"), never.Token()));
    EXPECT_EQ(Tollgard::Tests::PollKind(hung), FailureKind::CommandTimedOut);
    EXPECT_EQ(Tollgard::Tests::PollMessage(hung), SshTexts::CommandDidNotFinish(2));
    m_sshd->Pause();
    const PollResult silent = WaitFor(service.ReadAsync(m_endpoint, QStringLiteral("echo hello"), never.Token()));
    m_sshd->Resume();
    EXPECT_EQ(Tollgard::Tests::PollKind(silent), FailureKind::TimedOut)
        << Tollgard::Tests::PollMessage(silent).toStdString();
}
