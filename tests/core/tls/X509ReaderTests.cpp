#include "core/tls/X509Reader.h"
#include "tests/support/TestPki.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace Tollgard::Core::Tls;
using namespace Tollgard::Tests;

namespace {

// Points OpenSSL's system certificate folder at a folder of our own while it
// lives.
class ScopedCertificateFolder {
public:
    explicit ScopedCertificateFolder(const QString& path)
    {
        if (const char* old = std::getenv("SSL_CERT_DIR")) {
            m_old = QByteArray(old);
        }
        setenv("SSL_CERT_DIR", QFile::encodeName(path).constData(), 1);
    }
    ~ScopedCertificateFolder()
    {
        if (m_old) {
            setenv("SSL_CERT_DIR", m_old->constData(), 1);
        } else {
            unsetenv("SSL_CERT_DIR");
        }
    }
    ScopedCertificateFolder(const ScopedCertificateFolder&) = delete;
    ScopedCertificateFolder& operator=(const ScopedCertificateFolder&) = delete;

private:
    std::optional<QByteArray> m_old;
};

// The chain is completed from the system's hashed certificate folder: the
// root that no one sent is found there by its subject, an unknown root is
// not invented, and a sent intermediate sits between leaf and root.
TEST(X509ReaderBuildChain, CompletesTheChainFromTheSystemFolderByIssuer)
{
    TestPki pki;
    const TestIdentity root = pki.Authority(QStringLiteral("Folder Root"));
    const TestIdentity intermediate = pki.Intermediate(root, QStringLiteral("Folder Intermediate"));
    const TestIdentity leaf = pki.Leaf(intermediate, {QStringLiteral("leaf.test")});
    const TestIdentity stranger = pki.Authority(QStringLiteral("Unlisted Root"));
    const TestIdentity strangersLeaf = pki.Leaf(stranger, {QStringLiteral("other.test")});

    QTemporaryDir folder;
    ASSERT_TRUE(QFile::copy(root.CertificatePath, folder.filePath(QStringLiteral("root.pem"))));
    RunOpenSsl({QStringLiteral("rehash"), folder.path()});
    ScopedCertificateFolder scoped(folder.path());

    const QList<QSslCertificate> chain = X509Reader::BuildChain(leaf.Certificate, {intermediate.Certificate});
    ASSERT_EQ(chain.size(), 3);
    EXPECT_EQ(chain[0], leaf.Certificate);
    EXPECT_EQ(chain[1], intermediate.Certificate);
    EXPECT_EQ(chain[2], root.Certificate);

    const QList<QSslCertificate> alone = X509Reader::BuildChain(strangersLeaf.Certificate, {});
    ASSERT_EQ(alone.size(), 1);
    EXPECT_EQ(alone[0], strangersLeaf.Certificate);
}

} // namespace
