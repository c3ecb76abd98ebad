#include "tests/support/OpenSockets.h"
#include "core/async/CancellationToken.h"
#include "core/async/WaitFor.h"
#include "core/diagnostics/TcpPortProbeService.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/NetworkLab.h"
#include "tests/support/QtPrinters.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <numeric>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Diagnostics;
using namespace Tollgard::Tests;
using namespace std::chrono_literals;

namespace {

// Accepts, sends a greeting (possibly none), and closes or stays silent.
class GreetingServer {
public:
    GreetingServer(QByteArray greeting, bool closeAfterGreeting, quint16 port = 0,
                   const QHostAddress& address = QHostAddress(QHostAddress::LocalHost))
    {
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, [this, greeting, closeAfterGreeting] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++m_accepted;
                socket->setParent(&m_server);
                socket->write(greeting);
                if (closeAfterGreeting) {
                    socket->disconnectFromHost();
                }
            }
        });
        EXPECT_TRUE(m_server.listen(address, port)) << m_server.errorString().toStdString();
    }
    int Port() const { return m_server.serverPort(); }
    int Accepted() const { return m_accepted; }

private:
    QTcpServer m_server;
    int m_accepted = 0;
};

using Tollgard::Tests::OpenSockets;

// The most sockets open at once beyond those open at the start, sampled on
// every turn of the event loop that drives the scan.
class SocketHighWater {
public:
    SocketHighWater() : m_baseline(OpenSockets())
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_peak = std::max(m_peak, OpenSockets() - m_baseline); });
        m_timer.start(0);
    }
    int Peak() const { return m_peak; }

private:
    int m_baseline;
    int m_peak = 0;
    QTimer m_timer;
};

QList<int> Range(int first, int last)
{
    QList<int> ports(last - first + 1);
    std::iota(ports.begin(), ports.end(), first);
    return ports;
}

TEST(TcpPortCheck, ReportsConnectTimeAndFirstPieceOfTheGreeting)
{
    struct Case {
        const char* Name;
        QByteArray Greeting;
        bool Close;
        std::optional<QString> Banner;
    };
    const Case cases[] = {
        {"one line", "SSH-2.0-Test\r\n", false, QStringLiteral("SSH-2.0-Test")},
        {"two lines in one piece", "220 a\r\n221 b\r\n\n", false, QStringLiteral("220 a\r\n221 b")},
        {"spaces stay", "  hi \t\r\n", false, QStringLiteral("  hi \t")},
        {"only line breaks", "\r\n\r\n", false, QString()},
        {"invalid UTF-8", "a\xff\r\n", false, QStringLiteral("a\ufffd")},
        {"longer than the buffer", QByteArray(600, 'b'), false, QString(512, QLatin1Char('b'))},
        {"accepts and closes", "", true, std::nullopt},
    };
    TcpPortProbeService service;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        GreetingServer server(c.Greeting, c.Close);
        const TcpPortCheckResult result = Async::WaitFor(
            service.CheckPortAsync(QStringLiteral("127.0.0.1"), server.Port(), 5000, Async::CancellationToken::None()));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->Banner, c.Banner);
        EXPECT_GE(result->ConnectMs, 0);
    }
}

TEST(TcpPortCheck, SilentServerIsOpenWithoutBannerAndTheWaitIsNotConnectTime)
{
    TcpPortProbeService service;
    GreetingServer silent("", false);
    QElapsedTimer clock;
    clock.start();
    const TcpPortCheckResult result = Async::WaitFor(
        service.CheckPortAsync(QStringLiteral("127.0.0.1"), silent.Port(), 5000, Async::CancellationToken::None()));
    EXPECT_GE(clock.elapsed(), 500);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Banner, std::nullopt);
    EXPECT_LT(result->ConnectMs, 450);

    // The caller cancelling during the banner wait still gets the open port.
    auto source = Async::CancellationTokenSource();
    source.CancelAfter(200ms);
    const TcpPortCheckResult canceled =
        Async::WaitFor(service.CheckPortAsync(QStringLiteral("127.0.0.1"), silent.Port(), 5000, source.Token()));
    ASSERT_TRUE(canceled);
    EXPECT_EQ(canceled->Banner, std::nullopt);
}

TEST(TcpPortCheck, ClosedAndImpossiblePortsAreClosedResults)
{
    TcpPortProbeService service;
    const RefusingPort refusing;
    const TcpPortCheckResult refused = Async::WaitFor(
        service.CheckPortAsync(QStringLiteral("127.0.0.1"), refusing.Port(), 5000, Async::CancellationToken::None()));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              Failure(FailureKind::Refused, refused.error().Message, std::nullopt, FailureStage::Connect));
    EXPECT_TRUE(refused.error().Message.contains(QStringLiteral("refused"), Qt::CaseInsensitive));

    // 65536 + port would reach the listener if the number were cut to 16 bits.
    GreetingServer listener("hello\r\n", false);
    for (int port : {listener.Port() + 65536, 0, -1}) {
        const TcpPortCheckResult result = Async::WaitFor(
            service.CheckPortAsync(QStringLiteral("127.0.0.1"), port, 5000, Async::CancellationToken::None()));
        ASSERT_FALSE(result) << port;
        EXPECT_FALSE(result.error().Message.isEmpty());
    }
    EXPECT_EQ(listener.Accepted(), 0);

    auto source = Async::CancellationTokenSource();
    source.Cancel();
    EXPECT_THROW(
        Async::WaitFor(service.CheckPortAsync(QStringLiteral("127.0.0.1"), listener.Port(), 5000, source.Token())),
        Async::OperationCanceledError);
}

TEST(TcpPortScan, ListsOpenPortsAscendingWithRepeatsAndNothingElse)
{
    TcpPortProbeService service;
    GreetingServer listener("", true);
    const int p = listener.Port();
    const RefusingPort refusing;
    const QList<int> ports{p + 65536, refusing.Port(), p, 0, -5, p};
    EXPECT_EQ(Async::WaitFor(service.ScanPortsAsync(QStringLiteral("127.0.0.1"), ports, 1500, 0, {},
                                                    Async::CancellationToken::None())),
              (QList<int>{p, p}));
    EXPECT_EQ(listener.Accepted(), 2);
    EXPECT_EQ(Async::WaitFor(service.ScanPortsAsync(QStringLiteral("127.0.0.1"), {}, 1500, 20, {},
                                                    Async::CancellationToken::None())),
              QList<int>{});

    auto source = Async::CancellationTokenSource();
    source.Cancel();
    EXPECT_THROW(Async::WaitFor(service.ScanPortsAsync(QStringLiteral("127.0.0.1"), {p}, 1500, 20, {}, source.Token())),
                 Async::OperationCanceledError);
    EXPECT_EQ(listener.Accepted(), 2);
}

// A namespace of the test's own, so nothing but the test's listeners can
// answer on its loopback.
class TcpPortScanLabTest : public ::testing::Test {
protected:
    void SetUp() override { TOLLGARD_REQUIRE_NETWORK_LAB(m_lab, NetworkLab::Layout::ClientOnly); }

    std::unique_ptr<NetworkLab> m_lab;
    TcpPortProbeService m_service;
};

TEST_F(TcpPortScanLabTest, FindsExactlyTheListenersWithinTheConnectBound)
{
    NetworkLab::Entered inside(*m_lab, m_lab->Client());
    // Closing at once: the sockets counted are the scan's own.
    GreetingServer ssh("", true, 22);
    GreetingServer web("", true, 80);
    GreetingServer high("", true, 4096);
    SocketHighWater sockets;
    QList<int> reported;
    const auto progress = [&reported](int probed, int total) {
        EXPECT_EQ(total, 4096);
        reported.append(probed);
    };
    const QList<int> open = Async::WaitFor(m_service.ScanPortsAsync(QStringLiteral("127.0.0.1"), Range(1, 4096), 1500,
                                                                    20, progress, Async::CancellationToken::None()));
    EXPECT_EQ(open, (QList<int>{22, 80, 4096}));
    EXPECT_EQ(ssh.Accepted() + web.Accepted() + high.Accepted(), 3);
    EXPECT_LE(sockets.Peak(), 20);
    EXPECT_EQ(reported, Range(1, 4096));

    // Refusals settle without the event loop, but a long run of them must
    // not hold it for the whole scan.
    int probed = 0;
    int turnsMidScan = 0;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] { turnsMidScan += probed > 0 && probed < 4096; });
    turns.start(0);
    EXPECT_EQ(Async::WaitFor(m_service.ScanPortsAsync(
                  QStringLiteral("127.0.0.1"), Range(10001, 14096), 1500, 20,
                  [&probed](int done, int) { probed = done; }, Async::CancellationToken::None())),
              QList<int>{});
    EXPECT_GE(turnsMidScan, 2);
}

TEST_F(TcpPortScanLabTest, UnansweredConnectsTimeOutAndHoldNoMoreThanTheirSlots)
{
    QString output;
    for (const char* rule : {"add table inet lab", "add chain inet lab in { type filter hook input priority 0 ; }",
                             "add rule inet lab in tcp dport 5000-5999 drop"}) {
        QStringList command{QStringLiteral("nft")};
        command += QString::fromLatin1(rule).split(QLatin1Char(' '));
        ASSERT_TRUE(m_lab->Exec(m_lab->Client(), command, &output)) << output.toStdString();
    }
    NetworkLab::Entered inside(*m_lab, m_lab->Client());

    EXPECT_EQ(Async::WaitFor(
                  m_service.CheckPortAsync(QStringLiteral("127.0.0.1"), 5000, 300, Async::CancellationToken::None())),
              TcpPortCheckResult(Fail(Failure(FailureKind::TimedOut, QStringLiteral("Request timed out."), std::nullopt,
                                              FailureStage::Connect))));

    for (const auto& [concurrency, expectedPeak] : {std::pair{20, 20}, std::pair{0, 1}, std::pair{100000, 256}}) {
        SCOPED_TRACE(concurrency);
        SocketHighWater sockets;
        EXPECT_EQ(
            Async::WaitFor(m_service.ScanPortsAsync(QStringLiteral("127.0.0.1"), Range(5000, 5000 + 2 * expectedPeak),
                                                    200, concurrency, {}, Async::CancellationToken::None())),
            QList<int>{});
        EXPECT_EQ(sockets.Peak(), expectedPeak);
    }

    auto source = Async::CancellationTokenSource();
    source.CancelAfter(100ms);
    EXPECT_THROW(Async::WaitFor(m_service.ScanPortsAsync(QStringLiteral("127.0.0.1"), Range(5000, 5999), 1500, 20, {},
                                                         source.Token())),
                 Async::OperationCanceledError);
}

} // namespace
