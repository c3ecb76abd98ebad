#include "tests/core/proxmox/ProxmoxServerFixture.h"

#include "core/proxmox/ProxmoxConsoleSession.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/SpinUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QThread>

namespace Tollgard::Core::Proxmox::Testing {
namespace {

using Kind = FakeProxmoxServer::Kind;
using Console = FakeProxmoxServer::Console;

using Tests::SpinUntil;

QString Why(const VncConnectResult& result) { return result ? QString() : result.error().Message; }

// Refused for a certificate other than the pinned one.
bool Mismatch(const VncConnectResult& result)
{
    return !result && result.error().Kind == FailureKind::IdentityChanged &&
           result.error().Stage == FailureStage::Identity;
}

// Records what a session reports.
struct Observer {
    explicit Observer(ProxmoxConsoleSession& session)
    {
        QObject::connect(&session, &ProxmoxConsoleSession::dataReceived, &context,
                         [this](const QByteArray& message) { Messages.append(message); });
        QObject::connect(&session, &ProxmoxConsoleSession::stateChanged, &context, [this](State state) {
            States.append(state);
            if (state == State::Closed) {
                ++Closes;
            }
        });
    }
    QObject context;
    using State = Tollgard::Core::Console::ConsoleSession::State;
    QList<QByteArray> Messages;
    QList<State> States;
    int Closes = 0;
};

class ProxmoxConsoleSessionTest : public ProxmoxServerTest {
protected:
    void SetUp() override
    {
        Start(Kind::Pve);
        Node = Endpoint(EndpointType::ProxmoxVe, AuthMethod::Identity);
        Cookie = *WaitFor(Pve().GetPveAuthCookieAsync(Node, Async::CancellationToken::None()));
        Server->AllowConsoleTicket(QStringLiteral("PVEVNC:6553F200::dGVy+/bXByb3h5"));
    }
    QString Pin() { return *WaitFor(Trust.GetFingerprintAsync(Node.Id)); }
    ProxmoxTermProxyTicket TermTicket() const
    {
        return {QStringLiteral("pve1"),     200,   5901, QStringLiteral("PVEVNC:6553F200::dGVy+/bXByb3h5"),
                QStringLiteral("root@pam"), Cookie};
    }
    ProxmoxVncTicket VncTicket() const
    {
        return {QStringLiteral("pve1"), 100, 5900, QStringLiteral("PVEVNC:6553F200::dGVy+/bXByb3h5"), Cookie};
    }

    EndpointConfig Node;
    QString Cookie;
};

TEST_F(ProxmoxConsoleSessionTest, TerminalLogsInRelaysWholeMessagesAndFramesInput)
{
    Server->SetConsoleScript([](Console& console, const QByteArray& message, bool opened) {
        if (!opened && console.Messages.size() == 1) {
            // The verdict and the first output in one packet.
            console.SendRaw(Console::Frame(0x1, "OK") + Console::Frame(0x2, "welcome\r\n"));
        }
        Q_UNUSED(message);
    });
    InteractiveTermProxySession session;
    Observer observer(session);
    const auto result = WaitFor(session.ConnectAsync(Node.Url, TermTicket(), Pin(), Async::CancellationToken::None()));
    ASSERT_TRUE(result) << Why(result).toStdString();
    ASSERT_EQ(Server->Consoles().size(), 1);
    const auto console = Server->Consoles()[0];
    EXPECT_EQ(console->Target(), "/api2/json/nodes/pve1/lxc/200/vncwebsocket?port=5901&vncticket="
                                 "PVEVNC%3A6553F200%3A%3AdGVy%2B%2FbXByb3h5");
    EXPECT_EQ(console->Messages.value(0), "root@pam:PVEVNC:6553F200::dGVy+/bXByb3h5\n");
    ASSERT_TRUE(SpinUntil([&] { return observer.Messages.size() == 1; }));
    EXPECT_EQ(observer.Messages[0], "welcome\r\n");

    session.WriteText(QStringLiteral("é"));
    session.WriteText(QString());
    session.Resize(80, 24);
    ASSERT_TRUE(SpinUntil([&] { return console->Messages.size() == 4; }));
    EXPECT_EQ(console->Messages[1], QByteArray("0:2:\xC3\xA9"));
    EXPECT_EQ(console->Messages[2], "0:0:");
    EXPECT_EQ(console->Messages[3], "1:80:24:");
    EXPECT_TRUE(console->MessageIsText[3]);

    const QByteArray big(40000, 'x');
    console->SendBinary(big.left(10000), false);
    console->SendContinuation(big.mid(10000, 20000), false);
    console->SendContinuation(big.mid(30000), true);
    console->SendText({});
    ASSERT_TRUE(SpinUntil([&] { return observer.Messages.size() == 3; }));
    EXPECT_EQ(observer.Messages[1], big);
    EXPECT_TRUE(observer.Messages[2].isEmpty());

    console->SendClose();
    ASSERT_TRUE(SpinUntil([&] { return observer.Closes == 1 && console->Disconnected; }));
    EXPECT_EQ(console->ClientCloseFrames, 1) << "Qt answers the close frame as RFC 6455 asks";
    session.WriteText(QStringLiteral("late"));
    session.Resize(1, 1);
    SpinUntil([] { return false; }, 100);
    EXPECT_EQ(console->Messages.size(), 4);
    EXPECT_EQ(observer.Closes, 1);
    EXPECT_EQ(observer.States,
              (QList<Observer::State>{Observer::State::Connecting, Observer::State::Open, Observer::State::Closed}));
}

TEST_F(ProxmoxConsoleSessionTest, TerminalLoginIsJudgedByTheStartOfTheFirstFrame)
{
    struct Case {
        QByteArray Reply;
        bool Success;
    };
    for (const Case& c : {Case{"xx OK yy", true}, Case{"denied", false}, Case{QByteArray(300, '.') + "OK", false}}) {
        Server->SetConsoleScript([reply = c.Reply](Console& console, const QByteArray&, bool opened) {
            if (!opened) {
                console.SendText(reply);
            }
        });
        InteractiveTermProxySession session;
        const auto result =
            WaitFor(session.ConnectAsync(Node.Url, TermTicket(), Pin(), Async::CancellationToken::None()));
        EXPECT_EQ(result.has_value(), c.Success) << c.Reply.left(20).data();
        if (!c.Success) {
            EXPECT_TRUE(Why(result).startsWith(QStringLiteral("The terminal proxy refused the login: ")));
        }
        session.Dispose();
    }

    // A node that closes instead of answering: the reply is empty.
    Server->SetConsoleScript([](Console& console, const QByteArray&, bool opened) {
        if (!opened) {
            console.SendClose(1008);
        }
    });
    InteractiveTermProxySession closed;
    EXPECT_EQ(Why(WaitFor(closed.ConnectAsync(Node.Url, TermTicket(), Pin(), Async::CancellationToken::None()))),
              QStringLiteral("The terminal proxy refused the login: "));
}

TEST_F(ProxmoxConsoleSessionTest, VncRelaysBytesFromTheFirstPacketAndSendsBinary)
{
    Server->SetBytesAfterUpgrade(Console::Frame(0x2, "RFB 003.008\n"));
    InteractiveVncSession session;
    Observer observer(session);
    WaitFor(session.SendAsync("before", Async::CancellationToken::None())); // not open yet: nothing
    const auto result = WaitFor(
        session.ConnectAsync(Node.Url + QStringLiteral("/"), VncTicket(), Pin(), Async::CancellationToken::None()));
    ASSERT_TRUE(result) << Why(result).toStdString();
    const auto console = Server->Consoles()[0];
    EXPECT_TRUE(console->Target().startsWith("/api2/json/nodes/pve1/qemu/100/vncwebsocket?port=5900&vncticket="));
    ASSERT_TRUE(SpinUntil([&] { return observer.Messages.size() == 1; }));
    EXPECT_EQ(observer.Messages[0], "RFB 003.008\n");

    WaitFor(session.SendAsync("RFB 003.008\n", Async::CancellationToken::None()));
    WaitFor(session.SendAsync(QByteArray(), Async::CancellationToken::None()));
    ASSERT_TRUE(SpinUntil([&] { return console->Messages.size() == 2; }));
    EXPECT_EQ(console->Messages[0], "RFB 003.008\n");
    EXPECT_FALSE(console->MessageIsText[0]);
    EXPECT_TRUE(console->Messages[1].isEmpty());

    console->SendClose();
    ASSERT_TRUE(SpinUntil([&] { return observer.Closes == 1; }));
    WaitFor(session.SendAsync("after", Async::CancellationToken::None()));
    SpinUntil([] { return false; }, 100);
    EXPECT_EQ(console->Messages.size(), 2);
}

TEST_F(ProxmoxConsoleSessionTest, RefusedConsolesSendNothingAndReportWhy)
{
    const QString otherPin = Fingerprint(Pki().SelfSigned({QStringLiteral("other node")}));
    const qint64 before = Server->BytesReceived(); // the login of SetUp
    InteractiveVncSession mismatched;
    const auto refused =
        WaitFor(mismatched.ConnectAsync(Node.Url, VncTicket(), otherPin, Async::CancellationToken::None()));
    EXPECT_TRUE(Mismatch(refused));
    // The message names the pinned fingerprint and the one presented.
    EXPECT_TRUE(Why(refused).contains(otherPin));
    EXPECT_TRUE(Why(refused).contains(Fingerprint(SelfSigned())));
    EXPECT_EQ(Server->BytesReceived(), before) << "no upgrade request, no cookie";
    mismatched.Dispose();

    ProxmoxVncTicket wrongCookie = VncTicket();
    wrongCookie.PveAuthCookie = QStringLiteral("PVE:root@pam:0::forged");
    InteractiveVncSession unauthorised;
    const auto denied =
        WaitFor(unauthorised.ConnectAsync(Node.Url, wrongCookie, Pin(), Async::CancellationToken::None()));
    EXPECT_FALSE(denied);
    EXPECT_FALSE(Mismatch(denied));
    EXPECT_TRUE(Server->Consoles().isEmpty());

    Async::CancellationTokenSource canceled;
    canceled.Cancel();
    InteractiveTermProxySession cancel;
    EXPECT_EQ(Why(WaitFor(cancel.ConnectAsync(Node.Url, TermTicket(), Pin(), canceled.Token()))),
              QStringLiteral("The operation was canceled."));

    // A port that does not speak TLS: the handshake's kind and reason, as
    // every other TLS client here gives them.
    Tests::SilentTcpServer plain("SSH-2.0-OpenSSH_9.2\r\n");
    InteractiveVncSession notTls;
    const auto spoken = WaitFor(notTls.ConnectAsync(QStringLiteral("https://127.0.0.1:%1").arg(plain.Port()),
                                                    VncTicket(), Pin(), Async::CancellationToken::None()));
    ASSERT_FALSE(spoken);
    EXPECT_EQ(spoken.error().Kind, FailureKind::ProtocolError);
    EXPECT_EQ(spoken.error().Statement, UserText::Reason("tls.notTls"));

    InteractiveVncSession invalid;
    EXPECT_THROW(WaitFor(invalid.ConnectAsync(QStringLiteral("not a url"), VncTicket(), Pin(),
                                              Async::CancellationToken::None())),
                 ArgumentError);
    ProxmoxVncTicket noNode = VncTicket();
    noNode.Node.clear();
    EXPECT_THROW(WaitFor(invalid.ConnectAsync(Node.Url, noNode, Pin(), Async::CancellationToken::None())),
                 ArgumentError);
}

// An owner may drop the session from inside its own handlers, where the
// console ended or brought the last message it wanted.
TEST_F(ProxmoxConsoleSessionTest, ASessionMayBeDestroyedFromItsOwnHandlers)
{
    for (const bool onClose : {true, false}) {
        // Two messages that arrive with the upgrade: delivered one after the other.
        Server->SetBytesAfterUpgrade(Console::Frame(0x2, "one") + Console::Frame(0x2, "two"));
        auto* session = new InteractiveVncSession;
        QPointer<InteractiveVncSession> alive(session);
        int messages = 0;
        QObject::connect(session, &ProxmoxConsoleSession::dataReceived, session, [&](const QByteArray&) {
            ++messages;
            if (!onClose) {
                delete session;
            }
        });
        QObject::connect(session, &ProxmoxConsoleSession::stateChanged, session,
                         [&](Tollgard::Core::Console::ConsoleSession::State state) {
                             if (state == Tollgard::Core::Console::ConsoleSession::State::Closed) {
                                 delete session;
                             }
                         });
        ASSERT_TRUE(WaitFor(session->ConnectAsync(Node.Url, VncTicket(), Pin(), Async::CancellationToken::None())));
        if (onClose) {
            ASSERT_TRUE(SpinUntil([&] { return messages == 2; }));
            Server->Consoles().last()->SendClose();
        }
        EXPECT_TRUE(SpinUntil([&] { return alive.isNull(); })) << onClose;
        SpinUntil([] { return false; }, 100);
        EXPECT_EQ(messages, onClose ? 2 : 1);
    }
}

// The pin decides before the upgrade request (and its cookie) goes out, also
// for a certificate that chains to an authority the process trusts.
TEST_F(ProxmoxConsoleSessionTest, APinnedConsoleRefusesEvenACertificateTheSystemTrusts)
{
    const Tests::TestIdentity authority = Pki().Authority(QStringLiteral("Console CA"));
    const Tests::TestIdentity trustedLeaf =
        Pki().Leaf(authority, {QStringLiteral("127.0.0.1"), {QStringLiteral("IP:127.0.0.1")}});
    Tests::ScopedTrustedAuthority trusted(authority.Certificate);
    const QString selfSignedPin = Pin();
    Start(Kind::Pve, trustedLeaf);
    Server->AllowConsoleTicket(VncTicket().Ticket);

    InteractiveVncSession vnc;
    const auto refused =
        WaitFor(vnc.ConnectAsync(Server->BaseUrl(), VncTicket(), selfSignedPin, Async::CancellationToken::None()));
    EXPECT_TRUE(Mismatch(refused));
    EXPECT_TRUE(Why(refused).contains(Fingerprint(trustedLeaf)));
    InteractiveTermProxySession term;
    EXPECT_TRUE(Mismatch(
        WaitFor(term.ConnectAsync(Server->BaseUrl(), TermTicket(), selfSignedPin, Async::CancellationToken::None()))));
    EXPECT_EQ(Server->BytesReceived(), 0);

    // Without a pin the same server is good enough: the pin alone refused it.
    const EndpointConfig trustedNode = Endpoint(EndpointType::ProxmoxVe, AuthMethod::Identity, trustedLeaf);
    ProxmoxVncTicket ticket = VncTicket();
    ticket.PveAuthCookie = *WaitFor(Pve().GetPveAuthCookieAsync(trustedNode, Async::CancellationToken::None()));
    InteractiveVncSession unpinned;
    const auto accepted =
        WaitFor(unpinned.ConnectAsync(Server->BaseUrl(), ticket, std::nullopt, Async::CancellationToken::None()));
    EXPECT_TRUE(accepted) << Why(accepted).toStdString();
}

// The owner may drop a session while it is still connecting (the page went
// away): the pending connect ends as a failure and touches nothing of it.
TEST_F(ProxmoxConsoleSessionTest, ASessionDestroyedWhileConnectingEndsItsConnect)
{
    QTcpServer silent; // accepts, never answers the TLS handshake
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QString silentUrl = QStringLiteral("https://127.0.0.1:%1").arg(silent.serverPort());
    Server->SetConsoleScript([](Console&, const QByteArray&, bool) {}); // never answers the login

    struct Case {
        QString Url;
        bool Terminal;
    };
    for (const Case& c : {Case{silentUrl, false}, Case{silentUrl, true}, Case{Node.Url, true}}) {
        auto* vnc = c.Terminal ? nullptr : new InteractiveVncSession;
        auto* term = c.Terminal ? new InteractiveTermProxySession : nullptr;
        QCoro::Task<VncConnectResult> connecting =
            c.Terminal ? term->ConnectAsync(c.Url, TermTicket(), Pin(), Async::CancellationToken::None())
                       : vnc->ConnectAsync(c.Url, VncTicket(), Pin(), Async::CancellationToken::None());
        SpinUntil([] { return false; }, 200);
        delete vnc;
        delete term;
        const auto result = WaitFor(std::move(connecting));
        EXPECT_FALSE(result) << c.Url.toStdString();
    }
}

} // namespace
} // namespace Tollgard::Core::Proxmox::Testing
