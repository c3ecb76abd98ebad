#include "core/common/Errors.h"
#include "core/ssh/HostKeyFingerprint.h"
#include "core/ssh/SshKeyGenerator.h"
#include "tests/support/RunProcess.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Tollgard::Core::Credentials::StoredSshKeyPair;
using namespace Tollgard::Core;
using namespace Tollgard::Core::Ssh;
using Tollgard::Tests::RunProcess;

namespace {

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// Seed and public key of RFC 8032, section 7.1, tests 1 to 3.
const struct {
    const char* seed;
    const char* publicKey;
} Rfc8032Vectors[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c"},
    {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025"},
};

// "SHA256:..." as ssh-keygen -l prints it for a public-key file.
QByteArray SshKeygenFingerprint(const QString& publicKeyFile)
{
    const auto out =
        RunProcess(QStringLiteral("ssh-keygen"), {QStringLiteral("-l"), QStringLiteral("-E"), QStringLiteral("sha256"),
                                                  QStringLiteral("-f"), publicKeyFile});
    EXPECT_EQ(out.ExitCode, 0) << out.StdErr.toStdString();
    const QList<QByteArray> fields = out.StdOut.split(' ');
    return fields.size() > 1 ? fields[1] : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST(SshKeyGenerator, DerivesTheRfc8032PublicKeys)
{
    for (const auto& vector : Rfc8032Vectors)
        EXPECT_EQ(SshKeyGenerator::DerivePublicKey(Hex(vector.seed)).toHex(), QByteArray(vector.publicKey));
    for (const qsizetype length : {0, 31, 33, 64})
        EXPECT_THROW(SshKeyGenerator::DerivePublicKey(QByteArray(length, '\x01')), ArgumentError) << length;
}

TEST(SshKeyGenerator, GeneratesFreshConsistentPairs)
{
    const StoredSshKeyPair first = SshKeyGenerator::Generate();
    const StoredSshKeyPair second = SshKeyGenerator::Generate();
    for (const StoredSshKeyPair& pair : {first, second}) {
        EXPECT_EQ(pair.PrivateKeySeed.size(), 32);
        EXPECT_EQ(pair.PublicKeyBytes.size(), 32);
        EXPECT_EQ(pair.PublicKeyBytes, SshKeyGenerator::DerivePublicKey(pair.PrivateKeySeed));
    }
    EXPECT_NE(first.PrivateKeySeed, second.PrivateKeySeed);
    EXPECT_NE(first.PublicKeyBytes, second.PublicKeyBytes);
}

TEST(SshKeyGenerator, WritesSshStringsAndTheEd25519Blob)
{
    const struct {
        qsizetype length;
        const char* prefix;
    } strings[] = {{0, "00000000"}, {1, "00000001"}, {300, "0000012c"}, {70000, "00011170"}};
    for (const auto& s : strings) {
        QByteArray stream("x");
        SshKeyGenerator::WriteSshString(stream, QByteArray(s.length, 'a'));
        EXPECT_EQ(stream.size(), 1 + 4 + s.length);
        EXPECT_EQ(stream.mid(1, 4).toHex(), QByteArray(s.prefix)) << s.length;
    }

    const QByteArray key = Hex(Rfc8032Vectors[0].publicKey);
    EXPECT_EQ(SshKeyGenerator::EncodeOpenSshEd25519Blob(key), Hex("0000000b") + "ssh-ed25519" + Hex("00000020") + key);
    // The length is not checked: it is whatever the array holds.
    EXPECT_EQ(SshKeyGenerator::EncodeOpenSshEd25519Blob(QByteArray(3, 'k')),
              Hex("0000000b") + "ssh-ed25519" + Hex("00000003") + "kkk");
}

TEST(SshKeyGenerator, PublicIdentityIsTheOpenSshLineAndItsFingerprint)
{
    const QByteArray key = Hex(Rfc8032Vectors[1].publicKey);
    const SshPublicIdentity identity = SshKeyGenerator::ToPublicIdentity(key);
    EXPECT_EQ(identity, SshKeyGenerator::ToPublicIdentity(key));

    const QStringList fields = identity.PublicKeyOpenSsh.split(QLatin1Char(' '));
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[0], QStringLiteral("ssh-ed25519"));
    EXPECT_EQ(QByteArray::fromBase64(fields[1].toLatin1()), SshKeyGenerator::EncodeOpenSshEd25519Blob(key));
    EXPECT_EQ(fields[2], QStringLiteral("tollgard"));

    ASSERT_TRUE(identity.FingerprintSha256.startsWith(QStringLiteral("SHA256:")));
    EXPECT_EQ(identity.FingerprintSha256.size(), 7 + 43);
    EXPECT_FALSE(identity.FingerprintSha256.contains(QLatin1Char('=')));
}

// OpenSSH reads our line and computes the fingerprint we show.
TEST(SshKeyGenerator, SshKeygenAgreesWithTheLineAndFingerprint)
{
    QTemporaryDir dir;
    const SshPublicIdentity identity = SshKeyGenerator::ToPublicIdentity(SshKeyGenerator::Generate().PublicKeyBytes);
    const QString path = dir.filePath(QStringLiteral("id.pub"));
    WriteFile(path, identity.PublicKeyOpenSsh.toLatin1() + '\n');
    EXPECT_EQ(SshKeygenFingerprint(path), identity.FingerprintSha256.toLatin1());
}

// A host-key pin is ssh-keygen's fingerprint without its "SHA256:" prefix, for
// any key type: it hashes the blob as sent, whatever its algorithm.
TEST(HostKeyFingerprint, MatchesSshKeygenWithoutPrefix)
{
    QTemporaryDir dir;
    for (const char* type : {"ed25519", "ecdsa"}) {
        const QString key = dir.filePath(QLatin1String(type));
        ASSERT_EQ(
            RunProcess(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QLatin1String(type),
                                                      QStringLiteral("-N"), QString(), QStringLiteral("-f"), key})
                .ExitCode,
            0);
        QFile pub(key + QStringLiteral(".pub"));
        ASSERT_TRUE(pub.open(QIODevice::ReadOnly));
        const QByteArray blob = QByteArray::fromBase64(pub.readAll().split(' ').value(1));

        const QString pin = HostKeyFingerprint(blob);
        EXPECT_EQ(pin.size(), 43) << type;
        EXPECT_EQ("SHA256:" + pin.toLatin1(), SshKeygenFingerprint(pub.fileName())) << type;
        EXPECT_EQ(SshKeyGenerator::ComputeFingerprint(blob), QStringLiteral("SHA256:") + pin) << type;
    }
}

} // namespace
