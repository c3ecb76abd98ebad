#include "core/async/WaitFor.h"
#include "core/common/Errors.h"
#include "core/tls/CertificateFingerprint.h"
#include "core/tls/CertificateProbeService.h"
#include "core/tls/TlsTexts.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/OpenSslServer.h"
#include "tests/support/TestPki.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Tls;
using namespace Tollgard::Tests;
using namespace std::chrono_literals;

namespace {

const QString kFingerprintPrefix = CertificateFingerprint::Prefix;

QString BaseUrl(quint16 port, const QString& path = {})
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(port).arg(path);
}

TEST(CertificateProbeServiceTest, SelfSignedServerGivesItsFingerprint)
{
    TestPki pki;
    const TestIdentity identity = pki.SelfSigned({QStringLiteral("probe.test")});
    OpenSslServer server({identity, {}, true});

    CertificateProbeService probe;
    const TlsProbeResult result =
        Async::WaitFor(probe.ProbeAsync(BaseUrl(server.Port()), Async::CancellationToken::None()));

    EXPECT_EQ(result, TlsProbeResult(kFingerprintPrefix + pki.OpenSslSha256Base64(identity)));
}

TEST(CertificateProbeServiceTest, AsksForTheVersionResourceBelowTheBasePathAndIgnoresTheStatus)
{
    TestPki pki;
    const TestIdentity identity = pki.SelfSigned({QStringLiteral("127.0.0.1")});
    LocalHttpServer server({identity, {}}, [](const ReceivedRequest&) { return ServerReply{401, "no ticket"}; });

    struct Case {
        QString path;
        QByteArray expectedTarget;
    };
    const Case cases[] = {
        {QString(), "/api2/json/version"},
        {QStringLiteral("/"), "/api2/json/version"},
        {QStringLiteral("/pve"), "/pve/api2/json/version"},
        {QStringLiteral("/pve/"), "/pve/api2/json/version"},
    };
    CertificateProbeService probe;
    for (const Case& c : cases) {
        const TlsProbeResult result =
            Async::WaitFor(probe.ProbeAsync(BaseUrl(server.Port(), c.path), Async::CancellationToken::None()));
        EXPECT_EQ(result, TlsProbeResult(kFingerprintPrefix + pki.OpenSslSha256Base64(identity)))
            << c.path.toStdString();
        ASSERT_FALSE(server.Requests().isEmpty());
        EXPECT_EQ(server.Requests().last().Target, c.expectedTarget) << c.path.toStdString();
        EXPECT_FALSE(server.Requests().last().Headers.contains("authorization"));
    }
}

TEST(CertificateProbeServiceTest, ServerSilentAfterTheHandshakeStillGivesTheFingerprintAtTheTimeOut)
{
    TestPki pki;
    const TestIdentity identity = pki.SelfSigned({QStringLiteral("stall.test")});
    OpenSslServer server({identity, {}, false});

    QElapsedTimer timer;
    timer.start();
    CertificateProbeService probe(CertificateProbeService::VersionPath(), std::chrono::milliseconds(400));
    const TlsProbeResult result =
        Async::WaitFor(probe.ProbeAsync(BaseUrl(server.Port()), Async::CancellationToken::None()));

    EXPECT_EQ(result, TlsProbeResult(kFingerprintPrefix + pki.OpenSslSha256Base64(identity)));
    EXPECT_GE(timer.elapsed(), 390);
    EXPECT_LT(timer.elapsed(), 7'500);
}

// The real budget.
TEST(CertificateProbeServiceTest, HandshakeThatNeverStartsFailsAtTheTimeOut)
{
    SilentTcpServer silent;
    QElapsedTimer timer;
    timer.start();

    const TlsProbeResult result =
        Async::WaitFor(CertificateProbeService().ProbeAsync(BaseUrl(silent.Port()), Async::CancellationToken::None()));

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().Message, QStringLiteral("The request timed out after 8 seconds."));
    EXPECT_GE(timer.elapsed(), 7'500);
    EXPECT_LT(timer.elapsed(), 30'000);
}

// A probe whose service went while it waited still ends at its bound, and
// touches nothing of the service on waking.
TEST(CertificateProbeServiceTest, AProbeOutlivesItsService)
{
    SilentTcpServer silent;
    auto service = std::make_unique<CertificateProbeService>(CertificateProbeService::VersionPath(),
                                                             std::chrono::milliseconds(300));
    auto pending = service->ProbeAsync(BaseUrl(silent.Port()), Async::CancellationToken::None());
    service.reset();
    const TlsProbeResult result = Async::WaitFor(std::move(pending));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().Kind, FailureKind::TimedOut);
    EXPECT_EQ(result.error().Message, QStringLiteral("The request timed out after 0.3 seconds."));
}

TEST(CertificateProbeServiceTest, FailuresWithoutACertificateAreResults)
{
    CertificateProbeService probe;

    const RefusingPort refusing;
    const TlsProbeResult refused =
        Async::WaitFor(probe.ProbeAsync(BaseUrl(refusing.Port()), Async::CancellationToken::None()));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().Message.contains(QStringLiteral("refused"), Qt::CaseInsensitive))
        << refused.error().Message.toStdString();

    LocalHttpServer plain({std::nullopt, {}});
    const TlsProbeResult noTls = Async::WaitFor(
        probe.ProbeAsync(QStringLiteral("http://127.0.0.1:%1/").arg(plain.Port()), Async::CancellationToken::None()));
    EXPECT_EQ(noTls, TlsProbeResult(Fail(Failure(FailureKind::ProtocolError,
                                                 QStringLiteral("The server presented no TLS certificate."),
                                                 UserText::Reason("tls.noCertificate"), FailureStage::Connect))));

    // The caller's cancel before any handshake: a failed result, not an error.
    SilentTcpServer silent;
    Async::CancellationTokenSource cancel;
    QTimer::singleShot(200, [&] { cancel.Cancel(); });
    const TlsProbeResult canceled = Async::WaitFor(probe.ProbeAsync(BaseUrl(silent.Port()), cancel.Token()));
    ASSERT_FALSE(canceled);
    EXPECT_EQ(canceled.error().Kind, FailureKind::Cancelled);
    EXPECT_EQ(canceled.error().Message, QStringLiteral("The operation was canceled."));
}

TEST(CertificateProbeServiceTest, NeverSendsCredentialsEvenWhenTheAddressCarriesThem)
{
    TestPki pki;
    const TestIdentity identity = pki.SelfSigned({QStringLiteral("127.0.0.1")});
    LocalHttpServer server({identity, {}}, [](const ReceivedRequest&) {
        return ServerReply{401, "who are you", 0ms, {{"WWW-Authenticate", "Basic realm=\"api\""}}};
    });

    const TlsProbeResult result = Async::WaitFor(CertificateProbeService().ProbeAsync(
        QStringLiteral("https://root:secret@127.0.0.1:%1/").arg(server.Port()), Async::CancellationToken::None()));

    EXPECT_TRUE(result);
    for (const ReceivedRequest& request : server.Requests()) {
        EXPECT_FALSE(request.Headers.contains("authorization")) << request.Headers.value("authorization").toStdString();
    }
}

TEST(CertificateProbeServiceTest, RejectsAddressesThatAreNotAbsoluteHttpUrls)
{
    CertificateProbeService probe;
    for (const QString& bad : {QStringLiteral("not a url"), QStringLiteral("/api2"), QStringLiteral("ftp://host/"),
                               QStringLiteral("ftp://root:s3cret@host/"), QString()}) {
        try {
            Async::WaitFor(probe.ProbeAsync(bad, Async::CancellationToken::None()));
            ADD_FAILURE() << "accepted " << bad.toStdString();
        } catch (const ArgumentError& error) {
            EXPECT_FALSE(error.Message().contains(QStringLiteral("s3cret"))) << error.Message().toStdString();
        }
    }
}

} // namespace
