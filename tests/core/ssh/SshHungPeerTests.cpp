#include "core/async/BlockingPool.h"
#include "core/async/WaitFor.h"
#include "core/ssh/SshEndpointOperations.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SpinUntil.h"
#include "tests/support/SshTestBed.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include "tests/support/PollFailure.h"

using namespace Tollgard::Core;
using namespace Tollgard::Core::Ssh;
using namespace Tollgard::Tests;
using Tollgard::Core::Async::WaitFor;
using Monitoring::ConnectivityState;
using namespace std::chrono_literals;

namespace {

using PollResult = Monitoring::EndpointPollResult<QString>;

SshEndpointOperations::Work<QString> Command(const QString& command)
{
    return [command](SshClient& client, Async::CancellationToken token) {
        return SshEndpointOperations::RunCommandAsync(client, command, token);
    };
}

bool ProcessExists(qint64 pid) { return QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }

// A folder the test account can write process ids into.
class PidFolder {
public:
    PidFolder() { QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7777)); }
    QString File(const QString& name) const { return m_dir.filePath(name); }
    // The number the remote shell wrote into the file, once it has.
    qint64 WaitForPid(const QString& name) const
    {
        qint64 pid = 0;
        SpinUntil(
            [&] {
                QFile file(File(name));
                if (file.open(QIODevice::ReadOnly)) {
                    pid = file.readAll().trimmed().toLongLong();
                }
                return pid > 0;
            },
            10'000);
        return pid;
    }

private:
    QTemporaryDir m_dir;
};

// Hung peers with short bounds: a server that stops answering is given up
// after the idle time, a command that never returns ends with the caller's
// cancel, and neither takes a pool thread or a remote process with it.
class SshHungPeerTest : public ::testing::Test {
protected:
    static constexpr auto Idle = 1500ms;

    SshTestBed bed;
    SshConnector connector{bed.Stores.Credentials, bed.Stores.HostKeys, nullptr, SshConnector::ConnectTimeout, Idle};
    PidFolder pids;
};

} // namespace

TEST_F(SshHungPeerTest, AStoppedServerProcessEndsTheCommandAfterTheIdleTime)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = SshdFixture::Start();
    ASSERT_TRUE(sshd);
    // The session's own sshd process stops answering once stopped while the
    // kernel keeps the connection up. It is the nearest sshd above the
    // shells that run the command.
    auto task = SshEndpointOperations::RunAsync<QString>(
        connector, bed.PasswordEndpoint(*sshd),
        Command(QStringLiteral("p=$PPID; while [ \"$(cat /proc/$p/comm)\" != sshd ]; do "
                               "p=$(cut -d' ' -f4 /proc/$p/stat); done; echo $p > %1; sleep 60")
                    .arg(pids.File(QStringLiteral("session")))),
        Async::CancellationToken::None());
    const qint64 session = pids.WaitForPid(QStringLiteral("session"));
    ASSERT_GT(session, 0);
    ::kill(static_cast<pid_t>(session), SIGSTOP);
    QElapsedTimer stopped;
    stopped.start();
    const PollResult result = WaitFor(std::move(task));
    const auto elapsed = stopped.elapsed();
    ::kill(static_cast<pid_t>(session), SIGKILL);
    ::kill(static_cast<pid_t>(session), SIGCONT);

    EXPECT_EQ(result.State, ConnectivityState::Unreachable);
    EXPECT_EQ(Tollgard::Tests::PollMessage(result),
              QStringLiteral("The SSH connection was lost while the command ran: The server sent "
                             "nothing for 1 s, not even an answer to a keepalive."));
    EXPECT_GE(elapsed, 1000);
    EXPECT_LT(elapsed, 10'000);
}

TEST_F(SshHungPeerTest, ASilentCommandOnAnAnsweringServerOutlivesTheIdleTime)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = SshdFixture::Start();
    ASSERT_TRUE(sshd);
    // The server has two thirds of the idle time to answer a keepalive: on a
    // loaded machine a second or so can pass, so this idle time is longer
    // than the others', and the command is silent for longer still.
    constexpr auto idle = 6s;
    SshConnector patient{bed.Stores.Credentials, bed.Stores.HostKeys, nullptr, SshConnector::ConnectTimeout, idle};
    const PollResult result = WaitFor(SshEndpointOperations::RunAsync<QString>(
        patient, bed.PasswordEndpoint(*sshd), Command(QStringLiteral("sleep 9; echo done")),
        Async::CancellationToken::None()));
    ASSERT_EQ(result.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(result).toStdString();
    EXPECT_EQ(result.Data, QStringLiteral("done\n"));
}

// What the dashboard does every refresh: hosts whose command never returns
// beside healthy ones, each poll under its own deadline. The healthy ones
// answer every time, the hung ones end with their deadline, and afterwards
// no pool thread waits and no remote command is left running.
TEST_F(SshHungPeerTest, CommandsThatNeverReturnEndWithTheirDeadlineBesideHealthyHosts)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = SshdFixture::Start(
        SshdFixture::Options{.ExtraConfig = {QStringLiteral("MaxStartups 100"), QStringLiteral("MaxSessions 100")}});
    ASSERT_TRUE(sshd);
    constexpr int Hung = 8;
    constexpr int Healthy = 3;
    constexpr int Rounds = 3;
    const auto endpoint = bed.PasswordEndpoint(*sshd);
    // Not the pool-wide count: other tests of this process may still hold threads.
    const int threadsBefore = Async::SshThreadPool().activeThreadCount();

    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        std::vector<Async::CancellationTokenSource> deadlines;
        std::vector<QCoro::Task<PollResult>> tasks;
        deadlines.reserve(Hung + Healthy);
        for (int i = 0; i < Hung + Healthy; ++i) {
            deadlines.emplace_back(i < Hung ? 1500ms : 20'000ms);
            const QString command = i < Hung ? QStringLiteral("echo $$ > %1; sleep 300")
                                                   .arg(pids.File(QStringLiteral("hung-%1-%2").arg(round).arg(i)))
                                             : QStringLiteral("echo healthy");
            tasks.push_back(SshEndpointOperations::RunAsync<QString>(connector, endpoint, Command(command),
                                                                     deadlines.back().Token()));
        }
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < Hung + Healthy; ++i) {
            auto& task = tasks[static_cast<size_t>(i)];
            if (i < Hung) {
                // The deadline is the caller's token here, as the dashboard's is.
                EXPECT_THROW(WaitFor(std::move(task)), Async::OperationCanceledError);
            } else {
                const PollResult result = WaitFor(std::move(task));
                EXPECT_EQ(result.Data, QStringLiteral("healthy\n"))
                    << Tollgard::Tests::PollMessage(result).toStdString();
            }
        }
        // Well before the healthy hosts' 20 s deadline, which is what a hung
        // host holding the others up would reach.
        EXPECT_LT(clock.elapsed(), 15'000) << "a round of 1.5 s deadlines took that long";
    }

    EXPECT_TRUE(SpinUntil([&] { return Async::SshThreadPool().activeThreadCount() <= threadsBefore; }, 30'000))
        << Async::SshThreadPool().activeThreadCount() << " pool threads still busy after 30 s";
    for (int round = 0; round < Rounds; ++round) {
        for (int i = 0; i < Hung; ++i) {
            const qint64 shell = pids.WaitForPid(QStringLiteral("hung-%1-%2").arg(round).arg(i));
            ASSERT_GT(shell, 0);
            EXPECT_TRUE(SpinUntil([&] { return !ProcessExists(shell); }, 30'000))
                << "remote shell " << shell << " still runs 30 s after its deadline";
        }
    }
}
