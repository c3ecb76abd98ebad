#include "core/common/Errors.h"
#include "core/tls/CertificateFingerprint.h"
#include "core/tls/CertificateTrust.h"
#include "tests/support/RunProcess.h"

#include <QFile>
#include <QSslKey>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Tls;
using Tollgard::Tests::RunProcess;

namespace {

// Two self-signed certificates over the same key that differ only in their
// validity (a re-issue), made by the openssl tool for each run.
class CertificateFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir();
        const QString key = s_dir->filePath(QStringLiteral("key.pem"));
        const QStringList common{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-subj"),
                                 QStringLiteral("/CN=pve.example.test"), QStringLiteral("-nodes")};
        ASSERT_EQ(RunProcess(QStringLiteral("openssl"),
                             QStringList{QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("EC"),
                                         QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"),
                                         QStringLiteral("-out"), key})
                      .ExitCode,
                  0);
        for (const char* days : {"30", "365"}) {
            const QString path = s_dir->filePath(QStringLiteral("cert%1.pem").arg(QLatin1String(days)));
            ASSERT_EQ(RunProcess(QStringLiteral("openssl"),
                                 common + QStringList{QStringLiteral("-key"), key, QStringLiteral("-days"),
                                                      QLatin1String(days), QStringLiteral("-out"), path})
                          .ExitCode,
                      0);
        }
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    static QSslCertificate Load(const char* name)
    {
        QFile file(s_dir->filePath(QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QSslCertificate(file.readAll(), QSsl::Pem);
    }

    // The fingerprint as the openssl tool computes it, in our text form.
    static QString OpenSslFingerprint(const char* name)
    {
        const auto out = RunProcess(QStringLiteral("openssl"),
                                    QStringList{QStringLiteral("x509"), QStringLiteral("-noout"),
                                                QStringLiteral("-fingerprint"), QStringLiteral("-sha256"),
                                                QStringLiteral("-in"), s_dir->filePath(QLatin1String(name))});
        EXPECT_EQ(out.ExitCode, 0);
        const QByteArray hex = out.StdOut.trimmed().split('=').last().replace(':', "");
        return QStringLiteral("SHA256:") + QString::fromLatin1(QByteArray::fromHex(hex).toBase64());
    }

    static inline QTemporaryDir* s_dir = nullptr;
};

TEST_F(CertificateFixture, FingerprintIsPrefixAndPaddedBase64OfTheDerDigest)
{
    const QSslCertificate first = Load("cert30.pem");
    const QSslCertificate reissued = Load("cert365.pem");
    ASSERT_FALSE(first.isNull());
    ASSERT_EQ(first.publicKey(), reissued.publicKey());

    const QString fingerprint = CertificateFingerprint::Compute(first);
    EXPECT_EQ(fingerprint, OpenSslFingerprint("cert30.pem"));
    EXPECT_EQ(fingerprint.size(), 7 + 44);
    EXPECT_TRUE(fingerprint.endsWith(QLatin1Char('=')));
    // The whole certificate is hashed, not its key: a re-issue has a new fingerprint.
    EXPECT_EQ(CertificateFingerprint::Compute(reissued), OpenSslFingerprint("cert365.pem"));
    EXPECT_NE(CertificateFingerprint::Compute(reissued), fingerprint);
}

TEST_F(CertificateFixture, FingerprintNeedsACertificate)
{
    EXPECT_THROW(CertificateFingerprint::Compute(QSslCertificate()), ArgumentError);
}

TEST_F(CertificateFixture, IsTrustedComparesThePinExactly)
{
    const QSslCertificate certificate = Load("cert30.pem");
    const QSslCertificate reissued = Load("cert365.pem");
    const QString pin = CertificateFingerprint::Compute(certificate);
    const QString unpadded = pin.chopped(1); // the SSH form of the same digest

    struct Case {
        const char* name;
        std::optional<QString> pin;
        QSslCertificate presented;
        bool trusted;
    };
    const Case cases[] = {
        {"no pin yet, certificate presented", std::nullopt, certificate, true},
        {"no pin and no certificate", std::nullopt, QSslCertificate(), false},
        {"matching pin", pin, certificate, true},
        {"pin and no certificate", pin, QSslCertificate(), false},
        {"re-issued certificate, same key", pin, reissued, false},
        {"pin differing only in letter case", pin.toLower(), certificate, false},
        {"empty pin", QString(), certificate, false},
        {"pin without the Base64 padding", unpadded, certificate, false},
        {"pin without the prefix", pin.mid(7), certificate, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CertificateTrust::IsTrusted(c.pin, c.presented), c.trusted) << c.name;
}

} // namespace
