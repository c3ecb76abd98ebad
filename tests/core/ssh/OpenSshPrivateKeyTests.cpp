#include "core/common/Errors.h"
#include "core/ssh/OpenSshPrivateKey.h"
#include "core/ssh/SshKeyGenerator.h"
#include "tests/support/RunProcess.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <libssh/libssh.h>

#include <memory>

using Tollgard::Core::Credentials::StoredSshKeyPair;
using namespace Tollgard::Core;
using namespace Tollgard::Core::Ssh;
using Tollgard::Tests::RunProcess;

namespace {

// A throwaway key written to disk as OpenSSH's tools expect it (owner-only).
class OpenSshPrivateKeyFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pair = SshKeyGenerator::Generate();
        m_identity = SshKeyGenerator::ToPublicIdentity(m_pair.PublicKeyBytes);
        const Crypto::SecretBytes text = OpenSshPrivateKey::Encode(m_pair);
        m_text = text.ToByteArray();
        m_keyPath = m_dir.filePath(QStringLiteral("id_ed25519"));
        QFile file(m_keyPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        file.write(m_text);
    }

    Tollgard::Tests::ProcessOutput SshKeygen(const QStringList& arguments, const QByteArray& input = {})
    {
        return RunProcess(QStringLiteral("ssh-keygen"), arguments, input);
    }

    QTemporaryDir m_dir;
    StoredSshKeyPair m_pair;
    SshPublicIdentity m_identity;
    QByteArray m_text;
    QString m_keyPath;
};

TEST_F(OpenSshPrivateKeyFile, IsPemArmouredAtSeventyColumns)
{
    const QList<QByteArray> lines = m_text.split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.first(), QByteArray("-----BEGIN OPENSSH PRIVATE KEY-----"));
    EXPECT_EQ(lines[lines.size() - 2], QByteArray("-----END OPENSSH PRIVATE KEY-----"));
    EXPECT_TRUE(lines.last().isEmpty());
    for (qsizetype i = 1; i < lines.size() - 2; ++i)
        EXPECT_LE(lines[i].size(), 70);
    const QByteArray binary = QByteArray::fromBase64(lines.mid(1, lines.size() - 3).join());
    EXPECT_TRUE(binary.startsWith(QByteArray("openssh-key-v1\0", 15)));
    // Magic, cipher and KDF names, KDF options, key count, public blob and the
    // private section's length come first; that section fills whole 8-byte blocks.
    const qsizetype header = 15 + 8 + 8 + 4 + 4 + (4 + 51) + 4;
    EXPECT_EQ((binary.size() - header) % 8, 0);
}

// ssh-keygen reads the key and gives back our public line.
TEST_F(OpenSshPrivateKeyFile, SshKeygenDerivesOurPublicLine)
{
    const auto out = SshKeygen({QStringLiteral("-y"), QStringLiteral("-f"), m_keyPath});
    ASSERT_EQ(out.ExitCode, 0) << out.StdErr.toStdString();
    EXPECT_EQ(QString::fromLatin1(out.StdOut.trimmed()), m_identity.PublicKeyOpenSsh);
}

// The seed really is the private key of our public key: OpenSSH signs with
// the file, and the signature verifies under our fingerprint.
TEST_F(OpenSshPrivateKeyFile, SignsForOurPublicKey)
{
    const QString data = m_dir.filePath(QStringLiteral("data"));
    QFile file(data);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("signed by the generated key\n");
    file.close();

    const auto sign = SshKeygen({QStringLiteral("-Y"), QStringLiteral("sign"), QStringLiteral("-f"), m_keyPath,
                                 QStringLiteral("-n"), QStringLiteral("test"), data});
    ASSERT_EQ(sign.ExitCode, 0) << sign.StdErr.toStdString();
    QFile original(data);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const auto check = SshKeygen({QStringLiteral("-Y"), QStringLiteral("check-novalidate"), QStringLiteral("-n"),
                                  QStringLiteral("test"), QStringLiteral("-s"), data + QStringLiteral(".sig")},
                                 original.readAll());
    ASSERT_EQ(check.ExitCode, 0) << check.StdErr.toStdString();
    EXPECT_TRUE((check.StdOut + check.StdErr).contains(m_identity.FingerprintSha256.toLatin1()))
        << (check.StdOut + check.StdErr).toStdString();
}

TEST_F(OpenSshPrivateKeyFile, LibsshImportsItWithOurPublicKey)
{
    ssh_key raw = nullptr;
    ASSERT_EQ(ssh_pki_import_privkey_base64(m_text.constData(), nullptr, nullptr, nullptr, &raw), SSH_OK);
    const std::unique_ptr<ssh_key_struct, decltype(&ssh_key_free)> key(raw, ssh_key_free);
    EXPECT_EQ(ssh_key_type(key.get()), SSH_KEYTYPE_ED25519);
    EXPECT_EQ(ssh_key_is_private(key.get()), 1);

    char* exported = nullptr;
    ASSERT_EQ(ssh_pki_export_pubkey_base64(key.get(), &exported), SSH_OK);
    const QByteArray base64(exported);
    ssh_string_free_char(exported);
    EXPECT_EQ(QByteArray::fromBase64(base64), SshKeyGenerator::EncodeOpenSshEd25519Blob(m_pair.PublicKeyBytes));
}

TEST(OpenSshPrivateKey, RefusesDamagedPairs)
{
    const StoredSshKeyPair good = SshKeyGenerator::Generate();
    const StoredSshKeyPair other = SshKeyGenerator::Generate();
    const struct {
        const char* name;
        StoredSshKeyPair pair;
    } cases[] = {
        {"short seed", {good.PrivateKeySeed.left(31), good.PublicKeyBytes}},
        {"long public key", {good.PrivateKeySeed, good.PublicKeyBytes + 'x'}},
        {"empty pair", {}},
        {"public key of another seed", {good.PrivateKeySeed, other.PublicKeyBytes}},
    };
    for (const auto& c : cases)
        EXPECT_THROW(OpenSshPrivateKey::Encode(c.pair), ArgumentError) << c.name;
}

} // namespace
