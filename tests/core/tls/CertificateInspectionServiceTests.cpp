#include "core/async/WaitFor.h"
#include "core/common/Errors.h"
#include "core/tls/CertificateFingerprint.h"
#include "core/tls/CertificateInspectionService.h"
#include "core/tls/TlsTexts.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/OpenSslServer.h"
#include "tests/support/TestPki.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>

#include <gtest/gtest.h>

#include <openssl/objects.h>
#include <openssl/x509.h>

#include <ctime>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Tls;
using namespace Tollgard::Tests;
using namespace std::chrono_literals;

namespace {

const QString kFingerprintPrefix = CertificateFingerprint::Prefix;
const QString kLocalHost = QStringLiteral("127.0.0.1");

CertificateInspectionResult Inspect(quint16 port, Async::CancellationToken token = Async::CancellationToken::None())
{
    return Async::WaitFor(CertificateInspectionService().InspectAsync(kLocalHost, port, std::move(token)));
}

TEST(CertificateInspectionServiceTest, DescribesASelfSignedCertificateFieldByField)
{
    TestPki pki;
    TestCertificateRequest request{
        QStringLiteral("inspect.test"),
        {QStringLiteral("DNS:inspect.test"), QStringLiteral("DNS:*.inspect.test"), QStringLiteral("IP:127.0.0.1")},
        // The top bit set: DER adds a zero byte that is no digit of the serial.
        QStringLiteral("0xF1E2D3C4B5A69788"),
        QStringLiteral("/O=Tollgard Test/C=CH")};
    const TestIdentity identity = pki.SelfSigned(request);
    OpenSslServer server({identity, {}, true});

    const CertificateInspectionResult result = Inspect(server.Port());

    ASSERT_TRUE(result) << result.error().Message.toStdString();
    EXPECT_EQ(result->Chain, std::nullopt);
    const CertificateDetails& details = result->Certificate;
    EXPECT_EQ(details.Subject, QStringLiteral("C=CH, O=Tollgard Test, CN=inspect.test"));
    EXPECT_EQ(details.Issuer, details.Subject);
    EXPECT_EQ(details.SerialNumber, pki.OpenSslSerial(identity));
    EXPECT_EQ(details.SerialNumber, QStringLiteral("F1E2D3C4B5A69788"));
    EXPECT_EQ(details.SignatureAlgorithm, QStringLiteral("ecdsa-with-SHA256"));
    EXPECT_EQ(details.FingerprintSha256, kFingerprintPrefix + pki.OpenSslSha256Base64(identity));
    EXPECT_EQ(details.SubjectAlternativeNames,
              (QList<QString>{QStringLiteral("DNS:inspect.test"), QStringLiteral("DNS:*.inspect.test"),
                              QStringLiteral("IP Address:127.0.0.1")}));
    EXPECT_EQ(details.RawData, identity.Certificate.toDer());
    EXPECT_EQ(details.NotBefore, identity.Certificate.effectiveDate());
    EXPECT_EQ(details.NotAfter, identity.Certificate.expiryDate());
    EXPECT_EQ(details.NotBefore.secsTo(details.NotAfter), 30 * 24 * 3600);
}

// Validity is shown in the device's local time with the offset in force on
// each date, not in UTC.
TEST(CertificateInspectionServiceTest, ValidityDatesCarryTheLocalOffsetOfTheirDay)
{
    const std::optional<QByteArray> savedZone =
        qEnvironmentVariableIsSet("TZ") ? std::optional(qgetenv("TZ")) : std::nullopt;
    const auto restore = qScopeGuard([&savedZone] {
        if (savedZone) {
            qputenv("TZ", *savedZone);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    });
    // Five and a half hours east of UTC, and one more in summer (the rule as
    // a POSIX zone text, so no zone database is needed).
    qputenv("TZ", "TGT-5:30TGS,M3.5.0,M10.5.0");
    tzset();

    TestPki pki;
    const TestIdentity identity = pki.SelfSigned({QStringLiteral("dates.test")});
    const CertificateDetails details = CertificateInspectionService::ToDetails(identity.Certificate);
    for (const QDateTime& date : {details.NotBefore, details.NotAfter}) {
        EXPECT_EQ(date.timeSpec(), Qt::OffsetFromUTC);
        const QDateTime local = date.toLocalTime();
        EXPECT_EQ(date.offsetFromUtc(), local.offsetFromUtc());
        EXPECT_TRUE(date.offsetFromUtc() == 19'800 || date.offsetFromUtc() == 23'400) << date.offsetFromUtc();
    }
    EXPECT_EQ(details.NotBefore, identity.Certificate.effectiveDate());
    EXPECT_EQ(details.NotAfter, identity.Certificate.expiryDate());
}

// The certificate with its signature algorithm replaced by the given OID
// (the signature itself no longer matches: nothing here checks it).
QSslCertificate WithSignatureOid(const QSslCertificate& certificate, const char* oid)
{
    const QByteArray der = certificate.toDer();
    const auto* in = reinterpret_cast<const unsigned char*>(der.constData());
    X509* x = d2i_X509(nullptr, &in, der.size());
    const X509_ALGOR* algorithm = nullptr;
    X509_get0_signature(nullptr, &algorithm, x);
    X509_ALGOR_set0(const_cast<X509_ALGOR*>(algorithm), OBJ_txt2obj(oid, 1), V_ASN1_NULL, nullptr);
    QByteArray changed(i2d_X509(x, nullptr), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(changed.data());
    i2d_X509(x, &out);
    X509_free(x);
    return QSslCertificate(changed, QSsl::Der);
}

TEST(CertificateInspectionServiceTest, SignatureAlgorithmWithoutAFriendlyNameShowsItsDottedOid)
{
    TestPki pki;
    const TestIdentity identity = pki.SelfSigned({QStringLiteral("oid.test"), {}});
    QByteArray longOid = "1.3.6.1.4.1.55555";
    while (longOid.size() < 200) {
        longOid += ".1234567";
    }
    for (const QByteArray& oid : {QByteArray("1.3.6.1.4.1.55555.1.2"), longOid}) {
        const QSslCertificate changed = WithSignatureOid(identity.Certificate, oid.constData());
        ASSERT_FALSE(changed.isNull());
        EXPECT_EQ(CertificateInspectionService::ToDetails(changed).SignatureAlgorithm, QString::fromLatin1(oid));
    }
}

TEST(CertificateInspectionServiceTest, CertificateWithoutAlternativeNamesGivesAnEmptyList)
{
    TestPki pki;
    const TestIdentity identity = pki.SelfSigned({QStringLiteral("bare.test"), {}});
    OpenSslServer server({identity, {}, true});

    const CertificateInspectionResult result = Inspect(server.Port());

    ASSERT_TRUE(result);
    EXPECT_TRUE(result->Certificate.SubjectAlternativeNames.isEmpty());
}

TEST(CertificateInspectionServiceTest, ChainStartsWithTheIntermediateAndEndsWithATrustedRoot)
{
    TestPki pki;
    const TestIdentity root = pki.Authority(QStringLiteral("Inspect Root"));
    const TestIdentity intermediate = pki.Intermediate(root, QStringLiteral("Inspect Intermediate"));
    const TestIdentity leaf = pki.Leaf(intermediate, {QStringLiteral("leaf.test")});
    // The server sends its intermediate, never the root.
    OpenSslServer server({leaf, {intermediate}, true});

    {
        const CertificateInspectionResult untrusted = Inspect(server.Port());
        ASSERT_TRUE(untrusted);
        EXPECT_EQ(untrusted->Certificate.Subject, QStringLiteral("CN=leaf.test"));
        EXPECT_EQ(untrusted->Certificate.Issuer, QStringLiteral("CN=Inspect Intermediate"));
        ASSERT_TRUE(untrusted->Chain);
        ASSERT_EQ(untrusted->Chain->size(), 1);
        EXPECT_EQ(untrusted->Chain->at(0).SerialNumber, pki.OpenSslSerial(intermediate));
        EXPECT_EQ(untrusted->Chain->at(0).FingerprintSha256,
                  kFingerprintPrefix + pki.OpenSslSha256Base64(intermediate));
    }
    {
        // A root the system trusts is added by the chain builder.
        ScopedTrustedAuthority trust(root.Certificate);
        const CertificateInspectionResult trusted = Inspect(server.Port());
        ASSERT_TRUE(trusted && trusted->Chain);
        ASSERT_EQ(trusted->Chain->size(), 2);
        EXPECT_EQ(trusted->Chain->at(0).Subject, QStringLiteral("CN=Inspect Intermediate"));
        EXPECT_EQ(trusted->Chain->at(1).Subject, QStringLiteral("CN=Inspect Root"));
        EXPECT_EQ(trusted->Chain->at(1).RawData, root.Certificate.toDer());
    }
}

TEST(CertificateInspectionServiceTest, HandshakeThatNeverStartsFailsAtTheTimeOut)
{
    SilentTcpServer silent;
    QElapsedTimer timer;
    timer.start();

    const CertificateInspectionResult result = Inspect(silent.Port());

    ASSERT_FALSE(result);
    // The inspection's own bound, not a cancel the user asked for.
    EXPECT_EQ(result.error().Message, QStringLiteral("The server did not complete the handshake in time."));
    EXPECT_EQ(result.error().Kind, FailureKind::TimedOut);
    EXPECT_GE(timer.elapsed(), 7'500);
    EXPECT_LT(timer.elapsed(), 30'000);

    // A budget of its own is the inspection's whole time.
    timer.restart();
    CertificateInspectionService quickService(std::chrono::milliseconds(400));
    const CertificateInspectionResult quick =
        Async::WaitFor(quickService.InspectAsync(kLocalHost, silent.Port(), Async::CancellationToken::None()));
    EXPECT_FALSE(quick);
    EXPECT_GE(timer.elapsed(), 390);
    // Below the default bound of 7.5 s at the least, which is what a budget
    // not kept to would wait.
    EXPECT_LT(timer.elapsed(), 7'000) << "the inspection given 400 ms waited that long";
}

TEST(CertificateInspectionServiceTest, NetworkFailuresAndCancellationAreResults)
{
    // Refused.
    const RefusingPort refusing;
    const CertificateInspectionResult refused = Inspect(refusing.Port());
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().Message.contains(QStringLiteral("refused"), Qt::CaseInsensitive));

    // A plain-text service that greets and then closes.
    SilentTcpServer banner("SSH-2.0-OpenSSH_9.2\r\n");
    const CertificateInspectionResult plain = Inspect(banner.Port());
    ASSERT_FALSE(plain);
    EXPECT_FALSE(plain.error().Message.isEmpty());

    // The caller's cancel during the handshake.
    SilentTcpServer silent;
    Async::CancellationTokenSource cancel;
    QTimer::singleShot(200, [&] { cancel.Cancel(); });
    const CertificateInspectionResult canceled = Inspect(silent.Port(), cancel.Token());
    ASSERT_FALSE(canceled);
    EXPECT_EQ(canceled.error().Kind, FailureKind::Cancelled);
    EXPECT_EQ(canceled.error().Message, QStringLiteral("The operation was canceled."));
}

TEST(CertificateInspectionServiceTest, RejectsAMissingHostAndAPortOutOfRange)
{
    CertificateInspectionService service;
    EXPECT_THROW(Async::WaitFor(service.InspectAsync(QString(), 443, Async::CancellationToken::None())), ArgumentError);
    EXPECT_THROW(Async::WaitFor(service.InspectAsync(kLocalHost, 65536, Async::CancellationToken::None())),
                 ArgumentOutOfRangeError);
    EXPECT_THROW(Async::WaitFor(service.InspectAsync(kLocalHost, -1, Async::CancellationToken::None())),
                 ArgumentOutOfRangeError);
}

} // namespace
