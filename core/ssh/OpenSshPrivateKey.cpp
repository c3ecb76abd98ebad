#include "core/ssh/OpenSshPrivateKey.h"

#include "core/common/Errors.h"
#include "core/crypto/Random.h"
#include "core/ssh/SshKeyGenerator.h"
#include "core/ssh/SshTexts.h"

#include <QtEndian>
#include <QtGlobal>

#include <cstdint>

namespace Tollgard::Core::Ssh {

namespace {

constexpr QByteArrayView AuthMagic{"openssh-key-v1\0", 15};
constexpr QByteArrayView NoCipher{"none"};
constexpr QByteArrayView BeginLine{"-----BEGIN OPENSSH PRIVATE KEY-----\n"};
constexpr QByteArrayView EndLine{"-----END OPENSSH PRIVATE KEY-----\n"};
// OpenSSH wraps the Base64 body at 70 columns.
constexpr qsizetype LineWidth = 70;
// The "none" cipher pads the private section to multiples of 8 bytes.
constexpr qsizetype PaddingBlock = 8;

qsizetype SshStringSize(qsizetype length) { return 4 + length; }

void WriteUint32(QByteArray& stream, uint32_t value)
{
    const quint32 bigEndian = qToBigEndian(value);
    stream.append(reinterpret_cast<const char*>(&bigEndian), 4);
}

} // namespace

Crypto::SecretBytes OpenSshPrivateKey::Encode(const Credentials::StoredSshKeyPair& pair)
{
    if (pair.PrivateKeySeed.size() != SshKeyGenerator::SeedLength ||
        pair.PublicKeyBytes.size() != SshKeyGenerator::PublicKeyLength)
        throw ArgumentError(FailureKind::InvalidInput, SshTexts::KeyPairSizes(), UserText::Of("ssh.keyPairSizes"));
    if (SshKeyGenerator::DerivePublicKey(pair.PrivateKeySeed) != pair.PublicKeyBytes)
        throw ArgumentError(FailureKind::InvalidInput, SshTexts::KeyPairDamaged(), UserText::Of("ssh.keyPairDamaged"));

    const QByteArray publicBlob = SshKeyGenerator::EncodeOpenSshEd25519Blob(pair.PublicKeyBytes);
    const QByteArrayView keyType(SshKeyGenerator::KeyType.data(), SshKeyGenerator::KeyType.size());
    const QByteArrayView comment(SshKeyGenerator::KeyComment.data(), SshKeyGenerator::KeyComment.size());

    // The private section: two equal check words, the key (type, public key,
    // seed followed by public key), the comment, then padding 1, 2, 3, ...
    const qsizetype unpadded = 4 + 4 + SshStringSize(keyType.size()) + SshStringSize(pair.PublicKeyBytes.size()) +
                               SshStringSize(2 * SshKeyGenerator::SeedLength) + SshStringSize(comment.size());
    const qsizetype privateSize = (unpadded + PaddingBlock - 1) / PaddingBlock * PaddingBlock;
    const qsizetype total = AuthMagic.size() + SshStringSize(NoCipher.size()) * 2 + SshStringSize(0) + 4 +
                            SshStringSize(publicBlob.size()) + SshStringSize(privateSize);

    // Every buffer that holds the seed is sized up front so that no growth
    // leaves an unwiped copy behind in freed memory.
    QByteArray binary;
    binary.reserve(total);
    binary.append(AuthMagic);
    SshKeyGenerator::WriteSshString(binary, NoCipher);
    SshKeyGenerator::WriteSshString(binary, NoCipher);
    SshKeyGenerator::WriteSshString(binary, {});
    WriteUint32(binary, 1);
    SshKeyGenerator::WriteSshString(binary, publicBlob);
    WriteUint32(binary, static_cast<uint32_t>(privateSize));
    uint32_t check = 0;
    Crypto::FillRandom(reinterpret_cast<unsigned char*>(&check), sizeof check);
    WriteUint32(binary, check);
    WriteUint32(binary, check);
    SshKeyGenerator::WriteSshString(binary, keyType);
    SshKeyGenerator::WriteSshString(binary, pair.PublicKeyBytes);
    WriteUint32(binary, static_cast<uint32_t>(2 * SshKeyGenerator::SeedLength));
    binary.append(pair.PrivateKeySeed);
    binary.append(pair.PublicKeyBytes);
    SshKeyGenerator::WriteSshString(binary, comment);
    for (qsizetype pad = 1; pad <= privateSize - unpadded; ++pad)
        binary.append(static_cast<char>(pad));
    Q_ASSERT(binary.size() == total);

    const Crypto::SecretBytes owned(std::move(binary));
    // fromRawData shares the bytes rather than copying them.
    const Crypto::SecretBytes base64(QByteArray::fromRawData(owned.constData(), owned.size()).toBase64());

    QByteArray text;
    text.reserve(BeginLine.size() + base64.size() + base64.size() / LineWidth + 1 + EndLine.size());
    text.append(BeginLine);
    for (qsizetype at = 0; at < base64.size(); at += LineWidth) {
        text.append(base64.view().sliced(at, qMin(LineWidth, base64.size() - at)));
        text.append('\n');
    }
    text.append(EndLine);
    return Crypto::SecretBytes(std::move(text));
}

} // namespace Tollgard::Core::Ssh
