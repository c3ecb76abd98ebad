// Reading whole messages off the stream, CredSSP against scripted servers, and
// the TLS upgrade under the caller's certificate check.

#include "core/async/Delay.h"
#include "core/async/WaitFor.h"
#include "core/rdp/CredSspClient.h"
#include "core/rdp/Der.h"
#include "core/rdp/RdpCertificateProbeService.h"
#include "core/rdp/RdpConnection.h"
#include "core/rdp/RdpErrors.h"
#include "core/rdp/RdpPreconnection.h"
#include "tests/support/FakeRdpListener.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OpenSslServer.h"
#include "tests/support/SpinUntil.h"
#include "tests/support/TestPki.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Rdp;
using namespace std::chrono_literals;
using namespace Tollgard::Tests;

namespace {

// A connected pair of plain sockets on loopback: ours, and the test's end.
struct SocketPair {
    QTcpServer server;
    QTcpSocket client;
    QTcpSocket* peer = nullptr;

    SocketPair()
    {
        server.listen(QHostAddress::LocalHost, 0);
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        client.waitForConnected(5000);
        server.waitForNewConnection(5000);
        peer = server.nextPendingConnection();
    }

    void Reply(const QByteArray& bytes)
    {
        peer->write(bytes);
        peer->flush();
    }
};

QByteArray Hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

} // namespace

TEST(RdpStreamReads, TsRequestLengthsAreReadExactlyAndCappedBeforeAllocating)
{
    {
        SocketPair pair;
        RdpStream stream(&pair.client);
        const QByteArray body(300, 'x');
        pair.Reply(Hex("30 82 01 2C") + body + "next");
        const QByteArray read =
            Async::WaitFor(CredSsp::CredSspClient::ReadTsRequestAsync(stream, Async::CancellationToken::None(), {}));
        EXPECT_EQ(read, Hex("30 82 01 2C") + body);
        EXPECT_EQ(Async::WaitFor(stream.ReadExactlyAsync(4, Async::CancellationToken::None())), "next");
    }
    for (const char* header : {"30 84 7F FF FF FF", "30 85 01 00 00 00 00", "30 80"}) {
        SCOPED_TRACE(header);
        SocketPair pair;
        RdpStream stream(&pair.client);
        pair.Reply(Hex(header));
        EXPECT_THROW(
            Async::WaitFor(CredSsp::CredSspClient::ReadTsRequestAsync(stream, Async::CancellationToken::None(), {})),
            IoError);
    }
}

TEST(RdpStreamReads, TpktFramesOfLengthFourAreEmptyAndBelowFourAreErrors)
{
    SocketPair pair;
    RdpStream stream(&pair.client);
    pair.Reply(Hex("03 00 00 04 03 00 00 03"));
    EXPECT_EQ(Async::WaitFor(ReadTpktFrameAsync(stream, Async::CancellationToken::None())), Hex("03 00 00 04"));
    try {
        Async::WaitFor(ReadTpktFrameAsync(stream, Async::CancellationToken::None()));
        FAIL() << "no error";
    } catch (const IoError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("The TPKT header announces 3 bytes, fewer than its own 4."));
    }
    pair.peer->disconnectFromHost();
    EXPECT_THROW(Async::WaitFor(ReadTpktFrameAsync(stream, Async::CancellationToken::None())), EndOfStreamError);
}

TEST(CredSspAgainstScriptedServers, EarlyEndsAndErrorCodesAreFailedResults)
{
    struct Case {
        const char* name;
        QByteArray reply; // after the first request; empty: hang up
        const char* expected;
        // The kind, and the reason the page shows (none: the kind says it).
        FailureKind kind;
        const char* reason;
    };
    const Case cases[] = {
        {"server hangs up",
         {},
         "CredSSP failed: The connection ended before the message was complete.",
         FailureKind::ConnectionLost,
         nullptr},
        {"errorCode without a challenge", Hex("30 0D A0 03 02 01 06 A4 06 02 04 C0 00 00 22"),
         "The server sent no NTLM challenge. The server reported error code 0xC0000022.", FailureKind::AccessDenied,
         "credssp.reply.noChallengeCode(0xC0000022)"},
        {"a logon failure in place of the challenge", Hex("30 0D A0 03 02 01 06 A4 06 02 04 C0 00 00 6D"),
         "The server sent no NTLM challenge. The server reported error code 0xC000006D.", FailureKind::LoginRefused,
         "credssp.reply.noChallengeCode(0xC000006D)"},
        {"neither a challenge nor a code", Hex("30 05 A0 03 02 01 06"), "The server sent no NTLM challenge.",
         FailureKind::ProtocolError, "credssp.reply.noChallenge"},
        {"a length in five bytes", Hex("30 85 00 00 00 00 05"),
         "CredSSP failed: The server's TSRequest has an unusable length field.", FailureKind::ProtocolError,
         "credssp.reply.lengthUnusable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocketPair pair;
        RdpStream stream(&pair.client);
        QObject::connect(pair.peer, &QIODevice::readyRead, [&pair, &c] {
            pair.peer->readAll();
            if (c.reply.isEmpty()) {
                pair.peer->disconnectFromHost();
            } else {
                pair.Reply(c.reply);
            }
        });
        CredSsp::CredSspClient client;
        const auto result = Async::WaitFor(client.AuthenticateAsync(
            stream, "key", QString(), QStringLiteral("u"), QStringLiteral("p"), Async::CancellationToken::None()));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().Message, QString::fromLatin1(c.expected));
        EXPECT_EQ(result.error().Kind, c.kind);
        EXPECT_EQ(result.error().Stage, FailureStage::Login);
        EXPECT_EQ(result.error().Statement ? result.error().Statement->ForLog() : QString(),
                  QString::fromLatin1(c.reason ? c.reason : ""));
    }
}

TEST(RdpTransport, TheCheckAloneDecidesAlsoForACertificateThisSystemTrusts)
{
    const LocalAuthority& authority = SharedLocalAuthority();
    ScopedTrustedAuthority trust(authority.Authority.Certificate);
    OpenSslServer server({.Identity = authority.Server});
    ASSERT_TRUE(server.IsRunning());
    DefaultRdpConnectionFactory factory;

    // Refused: the rejection carries the certificate; disposing afterwards is fine.
    auto refusedConnection = Async::WaitFor(
        factory.ConnectAsync(QStringLiteral("127.0.0.1"), server.Port(), Async::CancellationToken::None()));
    QSslCertificate seen;
    const RdpCertificateCheck refuse = [&seen](const QSslCertificate& certificate) {
        seen = certificate;
        return false;
    };
    try {
        Async::WaitFor(refusedConnection->UpgradeToTlsAsync(QStringLiteral("localhost"), refuse,
                                                            Async::CancellationToken::None()));
        FAIL() << "the handshake went through";
    } catch (const RdpTlsCertificateRejectedException& error) {
        EXPECT_EQ(error.Certificate(), authority.Server.Certificate);
    }
    EXPECT_EQ(seen, authority.Server.Certificate);
    refusedConnection->Dispose();
    refusedConnection->Dispose();

    // Accepted, under a name the certificate does not carry.
    auto accepted = Async::WaitFor(
        factory.ConnectAsync(QStringLiteral("localhost"), server.Port(), Async::CancellationToken::None()));
    const RdpCertificateCheck acceptAll = [](const QSslCertificate&) { return true; };
    const QSslCertificate certificate = Async::WaitFor(
        accepted->UpgradeToTlsAsync(QStringLiteral("other.example"), acceptAll, Async::CancellationToken::None()));
    EXPECT_EQ(certificate, authority.Server.Certificate);
}

TEST(RdpTransport, ACancelledHandshakeIsACancellationAndAClosedPortASocketError)
{
    SilentListener silent;
    const RefusingPort refusing;
    DefaultRdpConnectionFactory factory;
    auto connection = Async::WaitFor(
        factory.ConnectAsync(QStringLiteral("127.0.0.1"), silent.Port(), Async::CancellationToken::None()));
    Async::CancellationTokenSource cancel(200ms);
    const RdpCertificateCheck acceptAll = [](const QSslCertificate&) { return true; };
    EXPECT_THROW(Async::WaitFor(connection->UpgradeToTlsAsync(QStringLiteral("x"), acceptAll, cancel.Token())),
                 Async::OperationCanceledError);
    EXPECT_THROW(Async::WaitFor(factory.ConnectAsync(QStringLiteral("127.0.0.1"), refusing.Port(),
                                                     Async::CancellationToken::None())),
                 SocketError);
}

TEST(RdpTransport, SubjectPublicKeyIsTheBitStringOfTheCertificatesKey)
{
    TestPki pki;
    const TestIdentity identity = pki.SelfSigned({QStringLiteral("key.test")});
    // The SubjectPublicKeyInfo as openssl writes it: its BIT STRING, without
    // the unused-bits byte, is the key CredSSP binds to.
    const QByteArray pem = RunOpenSsl({QStringLiteral("x509"), QStringLiteral("-in"), identity.CertificatePath,
                                       QStringLiteral("-pubkey"), QStringLiteral("-noout")});
    const QByteArray spki = RunOpenSsl(
        {QStringLiteral("pkey"), QStringLiteral("-pubin"), QStringLiteral("-outform"), QStringLiteral("DER")}, pem);
    DerReader outer(spki);
    DerReader info = outer.ReadSequence();
    info.ReadEncodedValue(); // algorithm
    const QByteArray bits = info.ReadOctetString(0x03);
    EXPECT_EQ(SubjectPublicKeyBytes(identity.Certificate), bits.mid(1));
    EXPECT_TRUE(SubjectPublicKeyBytes(QSslCertificate()).isEmpty());
}

TEST(RdpProbe, WithABlobThePreconnectionPduComesFirstThenTls)
{
    FakeRdpListener fake({});
    // By default the probe's lines go to its log category.
    LogCapture log;
    RdpCertificateProbeService probe(std::make_shared<DefaultRdpConnectionFactory>());
    const auto result = Async::WaitFor(probe.ProbeAsync(QStringLiteral("127.0.0.1"), fake.Port(),
                                                        Async::CancellationToken::None(), QStringLiteral("vm-1")));
    EXPECT_TRUE(log.Messages().contains(QStringLiteral("tollgard.rdp: RDP probe: TLS handshake complete")))
        << log.Text().toStdString();
    EXPECT_TRUE(result) << (result ? std::string() : result.error().Message.toStdString());
    EXPECT_EQ(fake.PreconnectionPdu, RdpPreconnectionPdu::BuildV2(QStringLiteral("vm-1"), 0));
    Async::WaitFor(Async::Delay(100ms, Async::CancellationToken::None()));
    EXPECT_EQ(fake.TsRequestsRead, 0); // it never authenticates

    // A caller's cancel during the handshake is a failed result too.
    SilentListener silent;
    Async::CancellationTokenSource cancel(300ms);
    const auto cancelled = Async::WaitFor(probe.ProbeAsync(QStringLiteral("127.0.0.1"), silent.Port(), cancel.Token()));
    // The probe's own bound would end it as timed out.
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().Kind, FailureKind::Cancelled);

    // A probe whose service went while it waited ends all the same, and
    // touches nothing of the service on waking.
    QStringList lines;
    auto owner = std::make_unique<RdpCertificateProbeService>(std::make_shared<DefaultRdpConnectionFactory>(),
                                                              [&lines](const QString& line) { lines.append(line); });
    Async::CancellationTokenSource late;
    auto pending = owner->ProbeAsync(QStringLiteral("127.0.0.1"), silent.Port(), late.Token());
    ASSERT_TRUE(SpinUntil([&] { return lines.contains(QStringLiteral("RDP probe: connection open")); }));
    owner.reset();
    late.Cancel();
    const auto gone = Async::WaitFor(std::move(pending));
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().Kind, FailureKind::Cancelled);
}
