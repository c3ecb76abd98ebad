#include "core/ssh/InteractiveSshSession.h"

#include "core/async/WaitFor.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SshTestBed.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Ssh;
using namespace Tollgard::Tests;
using Tollgard::Core::Async::WaitFor;
using Monitoring::ConnectivityState;

namespace {

template<typename Pred>
bool WaitUntil(Pred pred, int limitMs = 10'000)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > limitMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Collects what a session raises, on the test's thread, and the threads the
// signals were raised on.
struct Recorder {
    explicit Recorder(InteractiveSshSession& session)
    {
        QObject::connect(&session, &InteractiveSshSession::dataReceived, &context,
                         [this](const QByteArray& data) { output += data; });
        QObject::connect(&session, &InteractiveSshSession::stateChanged, &context, [this](State state) {
            states.append(state);
            if (state == State::Closed) {
                ++closed;
            }
        });
        QObject::connect(
            &session, &InteractiveSshSession::dataReceived, &context,
            [this](const QByteArray&) { raisedOn = QThread::currentThread(); }, Qt::DirectConnection);
    }
    QObject context;
    using State = Tollgard::Core::Console::ConsoleSession::State;
    QByteArray output;
    QList<State> states;
    int closed = 0;
    QThread* raisedOn = nullptr;
};

class InteractiveSshSessionTest : public ::testing::Test {
protected:
    SshTestBed bed;
};

} // namespace

TEST_F(InteractiveSshSessionTest, ShellEchoesResizesAndReportsClosedOnce)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = SshdFixture::Start();
    ASSERT_TRUE(sshd);
    InteractiveSshSession session(bed.Connector);
    Recorder recorder(session);

    // Before a connection, writing and resizing do nothing.
    session.WriteText(QStringLiteral("ignored\n"));
    session.Resize(10, 10);

    auto result = WaitFor(
        session.ConnectAsync(bed.PasswordEndpoint(*sshd), 100, 30, Tollgard::Core::Async::CancellationToken::None()));
    ASSERT_TRUE(result) << result.error().Message.toStdString();
    EXPECT_EQ(bed.BeforeConnect.Checks, 1);
    EXPECT_EQ(session.CurrentState(), Recorder::State::Open);

    session.WriteText(QStringLiteral("stty size; echo caf\u00e9-$((40+2))\n"));
    EXPECT_TRUE(WaitUntil([&] { return recorder.output.contains("café-42"); })) << recorder.output.toStdString();
    EXPECT_TRUE(recorder.output.contains("30 100"));
    EXPECT_NE(recorder.raisedOn, QThread::currentThread());

    session.Resize(120, 40);
    session.WriteText(QStringLiteral("stty size\n"));
    EXPECT_TRUE(WaitUntil([&] { return recorder.output.contains("40 120"); })) << recorder.output.toStdString();
    EXPECT_EQ(recorder.closed, 0);

    session.WriteText(QStringLiteral("exit\n"));
    EXPECT_TRUE(WaitUntil([&] { return recorder.closed > 0; }));
    session.WriteText(QStringLiteral("after exit\n"));
    session.Dispose();
    session.Dispose();
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.closed, 1);
    EXPECT_EQ(recorder.states,
              (QList<Recorder::State>{Recorder::State::Connecting, Recorder::State::Open, Recorder::State::Closed}));
    EXPECT_TRUE(sshd->WaitForLog(QStringLiteral("Closing connection to 127.0.0.1")));
}

TEST_F(InteractiveSshSessionTest, DisposingAnOpenShellEndsItWithoutClosedSignal)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = SshdFixture::Start();
    ASSERT_TRUE(sshd);
    auto session = std::make_unique<InteractiveSshSession>(bed.Connector);
    Recorder recorder(*session);
    auto result = WaitFor(
        session->ConnectAsync(bed.PasswordEndpoint(*sshd), 80, 24, Tollgard::Core::Async::CancellationToken::None()));
    ASSERT_TRUE(result) << result.error().Message.toStdString();
    // A steady stream of output while the session goes away.
    session->WriteText(QStringLiteral("yes\n"));
    EXPECT_TRUE(WaitUntil([&] { return recorder.output.size() > 10'000; }));
    session.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.closed, 0);
    // The server sees the connection go (while it writes: a broken pipe or a reset).
    EXPECT_TRUE(WaitUntil([&] {
        const QString log = sshd->Log();
        return log.contains(QStringLiteral("Closing connection to 127.0.0.1")) ||
               log.contains(QStringLiteral("Broken pipe")) || log.contains(QStringLiteral("Connection reset"));
    })) << sshd->Log().toStdString();
    // A second connect on a disposed session is refused.
    InteractiveSshSession disposed(bed.Connector);
    disposed.Dispose();
    EXPECT_THROW(WaitFor(disposed.ConnectAsync(bed.PasswordEndpoint(*sshd), 80, 24,
                                               Tollgard::Core::Async::CancellationToken::None())),
                 InvalidOperationError);
}

TEST_F(InteractiveSshSessionTest, PinMismatchOpensNothing)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = SshdFixture::Start();
    ASSERT_TRUE(sshd);
    InteractiveSshSession session(bed.Connector);
    Recorder recorder(session);
    auto endpoint = bed.PasswordEndpoint(*sshd);
    bed.Stores.SetHostKeyPin(endpoint.Id, QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));

    auto result = WaitFor(session.ConnectAsync(endpoint, 80, 24, Tollgard::Core::Async::CancellationToken::None()));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().Kind, Tollgard::Core::FailureKind::IdentityChanged);
    EXPECT_EQ(result.error().Stage, Tollgard::Core::FailureStage::Identity);
    session.WriteText(QStringLiteral("echo nothing\n"));
    session.Dispose();
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.output.isEmpty());
    // The failed connect is announced; the shell was never open.
    EXPECT_EQ(recorder.states, (QList<Recorder::State>{Recorder::State::Connecting, Recorder::State::Closed}));
    EXPECT_FALSE(sshd->Log().contains(QStringLiteral("tgtest")));
}

TEST_F(InteractiveSshSessionTest, SessionDestroyedWhileConnectingLeavesNothingOpen)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = SshdFixture::Start();
    ASSERT_TRUE(sshd);
    auto session = std::make_unique<InteractiveSshSession>(bed.Connector);
    Recorder recorder(*session);
    // The page goes away while the connect runs on the pool.
    auto connecting =
        session->ConnectAsync(bed.PasswordEndpoint(*sshd), 80, 24, Tollgard::Core::Async::CancellationToken::None());
    session.reset();

    auto result = WaitFor(std::move(connecting));
    EXPECT_TRUE(result) << result.error().Message.toStdString();
    EXPECT_TRUE(sshd->WaitForLog(QStringLiteral("Disconnected from user tgtest"))) << sshd->Log().toStdString();
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.output.isEmpty());
    EXPECT_EQ(recorder.closed, 0);
}
