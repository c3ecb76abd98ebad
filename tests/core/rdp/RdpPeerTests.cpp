// The RDP start-up against FreeRDP's shadow server: a real network-level
// authentication server (and a TLS-only listener) on loopback.

#include "core/async/WaitFor.h"
#include "core/async/Delay.h"
#include "core/ntlm/NtlmAuthenticator.h"
#include "core/rdp/CredSspClient.h"
#include "core/rdp/CredSspCodec.h"
#include "core/rdp/InteractiveRdpSession.h"
#include "core/rdp/RdpCertificateProbeService.h"
#include "core/rdp/RdpCleanPathCodec.h"
#include "core/rdp/RdpConnection.h"
#include "core/rdp/RdpErrors.h"
#include "core/tls/CertificateFingerprint.h"
#include "tests/support/FreeRdpShadowServer.h"
#include "tests/support/SpinUntil.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/TestPki.h"
#include "tests/core/rdp/RdpTestMessages.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Rdp;
using namespace std::chrono_literals;
using Tollgard::Tests::FreeRdpShadowServer;
namespace Msg = Tollgard::Tests::Rdp;

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QSslCertificate ServerCertificate(FreeRdpShadowServer& server)
{
    return QSslCertificate(ReadFile(server.CertificatePath()), QSsl::Pem);
}

// The fingerprint of the server's certificate file, computed by openssl.
QString OpenSslFingerprint(FreeRdpShadowServer& server)
{
    const QByteArray der =
        Tollgard::Tests::RunOpenSsl({QStringLiteral("x509"), QStringLiteral("-in"), server.CertificatePath(),
                                     QStringLiteral("-outform"), QStringLiteral("DER")});
    const QByteArray digest = Tollgard::Tests::RunOpenSsl(
        {QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-binary")}, der);
    return QStringLiteral("SHA256:") + QString::fromLatin1(digest.toBase64());
}

struct Opened {
    std::shared_ptr<IRdpConnection> Connection;
    QSslCertificate Certificate;
};

QCoro::Task<Opened> OpenTls(int port)
{
    DefaultRdpConnectionFactory factory;
    auto connection =
        co_await factory.ConnectAsync(QStringLiteral("127.0.0.1"), port, Async::CancellationToken::None());
    const QByteArray request = RdpCertificateProbeService::X224ConnectionRequest();
    co_await connection->Stream().WriteAsync(request, Async::CancellationToken::None());
    co_await ReadTpktFrameAsync(connection->Stream(), Async::CancellationToken::None());
    const RdpCertificateCheck acceptAll = [](const QSslCertificate&) { return true; };
    const QSslCertificate certificate = co_await connection->UpgradeToTlsAsync(QStringLiteral("127.0.0.1"), acceptAll,
                                                                               Async::CancellationToken::None());
    co_return Opened{connection, certificate};
}

QCoro::Task<CredSsp::CredSspResult> RunCredSsp(IRdpConnection& connection, QSslCertificate certificate,
                                               QString password, QStringList* log)
{
    CredSsp::CredSspClient client;
    const QByteArray key = SubjectPublicKeyBytes(certificate);
    co_return co_await client.AuthenticateAsync(
        connection.Stream(), key, QString(), QString::fromLatin1(FreeRdpShadowServer::User), password,
        Async::CancellationTokenSource(10s).Token(), [log](const QString& line) { log->append(line); });
}

// True when the stream is still open after the wait (nothing read, no end).
QCoro::Task<bool> StaysOpen(IRdpConnection& connection, std::chrono::milliseconds wait)
{
    Async::CancellationTokenSource timeout(wait);
    try {
        const QByteArray data = co_await connection.Stream().ReadSomeAsync(1, timeout.Token());
        co_return !data.isEmpty();
    } catch (const Async::OperationCanceledError&) {
        co_return true;
    } catch (const IoError&) {
        co_return false;
    }
}

} // namespace

TEST(RdpAgainstFreeRdp, CredSspWithTheRightPasswordIsAcceptedAndTheServerKeepsTheConnection)
{
    TOLLGARD_REQUIRE_FREERDP();
    auto server = FreeRdpShadowServer::Start({});
    ASSERT_TRUE(server);
    Opened opened = Async::WaitFor(OpenTls(server->Port()));
    QStringList log;
    const auto result = Async::WaitFor(
        RunCredSsp(*opened.Connection, opened.Certificate, QString::fromLatin1(FreeRdpShadowServer::Password), &log));
    EXPECT_TRUE(result) << (result ? QString() : result.error().Message).toStdString() << "\n"
                        << log.join('\n').toStdString() << server->Output().toStdString();
    EXPECT_TRUE(Async::WaitFor(StaysOpen(*opened.Connection, 1500ms))) << server->Output().toStdString();
    // Neither the password nor the AUTHENTICATE message shows in the log.
    EXPECT_FALSE(log.join('\n').contains(QString::fromLatin1(FreeRdpShadowServer::Password)));
}

TEST(RdpAgainstFreeRdp, CredSspWithAWrongPasswordFailsClearly)
{
    TOLLGARD_REQUIRE_FREERDP();
    auto server = FreeRdpShadowServer::Start({});
    ASSERT_TRUE(server);
    Opened opened = Async::WaitFor(OpenTls(server->Port()));
    QStringList log;
    const auto result =
        Async::WaitFor(RunCredSsp(*opened.Connection, opened.Certificate, QStringLiteral("wrong"), &log));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().Message,
              QStringLiteral("CredSSP failed: the server closed the connection after the NTLM authentication; the user "
                             "name or password was probably not accepted. The connection ended before the message was "
                             "complete."));
    EXPECT_EQ(result.error().Kind, FailureKind::LoginRefused);
    EXPECT_EQ(result.error().Stage, FailureStage::Login);
}

namespace {

Tls::TlsProbeResult Probe(const QString& host, int port, std::optional<QString> blob = std::nullopt)
{
    RdpCertificateProbeService probe(std::make_shared<DefaultRdpConnectionFactory>(), [](const QString&) {});
    return Async::WaitFor(probe.ProbeAsync(host, port, Async::CancellationToken::None(), blob));
}

} // namespace

TEST(RdpAgainstFreeRdp, ProbeReportsTheCertificateFingerprintOfNlaAndTlsOnlyListeners)
{
    TOLLGARD_REQUIRE_FREERDP();
    for (const bool nla : {true, false}) {
        SCOPED_TRACE(nla ? "NLA" : "TLS only");
        auto server = FreeRdpShadowServer::Start({nla});
        ASSERT_TRUE(server);
        // An empty blob is no blob: the X.224 exchange comes first, or the
        // server would not answer at all.
        for (const std::optional<QString>& blob : {std::optional<QString>(), std::optional<QString>(QString())}) {
            const auto result = Probe(QStringLiteral("127.0.0.1"), server->Port(), blob);
            ASSERT_TRUE(result) << result.error().Message.toStdString();
            EXPECT_EQ(*result, OpenSslFingerprint(*server));
        }
    }
}

TEST(RdpProbe, AClosedPortFailsFastAndASilentListenerAtTheBound)
{
    const Tollgard::Tests::RefusingPort refusing;
    const auto refused = Probe(QStringLiteral("127.0.0.1"), refusing.Port());
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().Message.contains(QLatin1String("refused"))) << refused.error().Message.toStdString();
    EXPECT_EQ(refused.error().Kind, FailureKind::Refused);

    Tollgard::Tests::SilentListener silent;
    QElapsedTimer timer;
    timer.start();
    const auto stalled = Probe(QStringLiteral("127.0.0.1"), silent.Port());
    const qint64 elapsed = timer.elapsed();
    ASSERT_FALSE(stalled);
    EXPECT_EQ(stalled.error().Kind, FailureKind::TimedOut);
    EXPECT_TRUE(stalled.error().Message.contains(QLatin1String("canceled"))) << stalled.error().Message.toStdString();
    EXPECT_GE(elapsed, 7500);
    EXPECT_LT(elapsed, 30'000) << "the probe of a silent listener took that long to end at its 8 s bound";
}

namespace {

struct Bridged {
    std::unique_ptr<InteractiveRdpSession> Session;
    RdpHandshakeResult Result;
    QList<QByteArray> Received;
    int ClosedCount = 0;
    QStringList Log;
};

std::unique_ptr<Bridged> Bridge(int port, std::optional<QString> pin, QByteArray request = {})
{
    auto bridged = std::make_unique<Bridged>();
    bridged->Session = std::make_unique<InteractiveRdpSession>(std::make_shared<DefaultRdpConnectionFactory>());
    Bridged* raw = bridged.get();
    QObject::connect(raw->Session.get(), &InteractiveRdpSession::dataReceived,
                     [raw](const QByteArray& data) { raw->Received.append(data); });
    QObject::connect(raw->Session.get(), &InteractiveRdpSession::stateChanged,
                     [raw](Console::ConsoleSession::State state) {
                         raw->ClosedCount += state == Console::ConsoleSession::State::Closed ? 1 : 0;
                     });
    if (request.isEmpty()) {
        request = Msg::CleanPathRequest(QStringLiteral("127.0.0.1:%1").arg(port), Msg::ClientX224Request());
    }
    raw->Result = Async::WaitFor(raw->Session->PerformCleanPathHandshakeAsync(
        request, pin, Async::CancellationToken::None(), [raw](const QString& line) { raw->Log.append(line); }));
    return bridged;
}

} // namespace

TEST(RdpAgainstFreeRdp, BridgeAnswersWithTheServersConfirmAndCertificateThenRelaysBothWays)
{
    TOLLGARD_REQUIRE_FREERDP();
    auto server = FreeRdpShadowServer::Start({});
    ASSERT_TRUE(server);
    auto bridged = Bridge(server->Port(), OpenSslFingerprint(*server));
    ASSERT_TRUE(bridged->Result) << (bridged->Result ? QString() : bridged->Result.error().Message).toStdString()
                                 << "\n"
                                 << bridged->Log.join('\n').toStdString();
    const auto response = Msg::ReadCleanPathResponse(*bridged->Result);
    EXPECT_EQ(response.Version, 3390);
    // The server's confirm as it came: an RDP_NEG_RSP selecting CredSSP,
    // which the web client then runs through the relay.
    ASSERT_EQ(response.X224.size(), 19);
    EXPECT_EQ(static_cast<quint8>(response.X224[11]), 0x02);
    EXPECT_EQ(response.X224.mid(15), QByteArray("\x02\x00\x00\x00", 4));
    ASSERT_FALSE(response.Chain.isEmpty());
    EXPECT_EQ(response.Chain.first(), ServerCertificate(*server).toDer());
    EXPECT_EQ(response.ServerAddress, QStringLiteral("127.0.0.1"));

    // The web client's first CredSSP message goes through; the server's
    // challenge comes back.
    const QByteArray negotiate = CredSsp::CredSspCodec::BuildNegoTokenRequest(
        Ntlm::NtlmAuthenticator::BuildNegotiateMessage(CredSsp::CredSspClient::NtlmFlags()));
    Async::WaitFor(bridged->Session->SendAsync(negotiate, Async::CancellationToken::None()));
    ASSERT_TRUE(Tollgard::Tests::SpinUntil([&] { return !bridged->Received.isEmpty(); }))
        << server->Output().toStdString();
    QByteArray reply;
    for (const QByteArray& chunk : bridged->Received) {
        reply += chunk;
    }
    const auto parsed = CredSsp::CredSspCodec::ParseResponse(reply);
    ASSERT_TRUE(parsed.NegoToken);
    EXPECT_NO_THROW(Ntlm::NtlmAuthenticator::ParseChallengeMessage(*parsed.NegoToken));

    bridged->Session->Dispose();
    Async::WaitFor(Async::Delay(100ms, Async::CancellationToken::None()));
    EXPECT_EQ(bridged->ClosedCount, 0);
}

TEST(RdpAgainstFreeRdp, BridgeRefusesACertificateThatDiffersFromThePinAndRelaysNothing)
{
    TOLLGARD_REQUIRE_FREERDP();
    auto server = FreeRdpShadowServer::Start({});
    ASSERT_TRUE(server);
    const QString observed = OpenSslFingerprint(*server);
    for (const QString& pin : {QStringLiteral("SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="), QString()}) {
        SCOPED_TRACE(pin.toStdString());
        auto bridged = Bridge(server->Port(), pin);
        ASSERT_FALSE(bridged->Result);
        EXPECT_EQ(bridged->Result.error().Kind, FailureKind::IdentityChanged);
        EXPECT_EQ(bridged->Result.error().Stage, FailureStage::Identity);
        // The one presented, for the page to show beside the pin.
        EXPECT_EQ(bridged->Result.error().Statement, pin.isEmpty()
                                                         ? UserText::Of("trust.notConfirmed", {observed})
                                                         : UserText::Reason("trust.pinChanged", {pin, observed}));
        EXPECT_TRUE(bridged->Result.error().Message.contains(observed));
        // The console closed with the start-up, once; later client messages
        // go nowhere, and nothing comes back.
        Async::WaitFor(
            bridged->Session->SendAsync(QByteArray("\x30\x03\x02\x01\x06", 5), Async::CancellationToken::None()));
        Async::WaitFor(Async::Delay(300ms, Async::CancellationToken::None()));
        EXPECT_TRUE(bridged->Received.isEmpty());
        EXPECT_EQ(bridged->ClosedCount, 1);
    }
}
