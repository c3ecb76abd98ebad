#include "core/ssh/SshKeyGenerator.h"

#include "core/common/Errors.h"
#include "core/crypto/CryptographicError.h"
#include "core/crypto/Random.h"
#include "core/ssh/HostKeyFingerprint.h"
#include "core/ssh/SshTexts.h"
#include "core/tls/CertificateFingerprint.h"

#include <QtEndian>

#include <openssl/evp.h>

#include <cstdint>
#include <limits>
#include <memory>

namespace Tollgard::Core::Ssh {

namespace {

struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};

} // namespace

Credentials::StoredSshKeyPair SshKeyGenerator::Generate()
{
    Credentials::StoredSshKeyPair pair;
    pair.PrivateKeySeed = Crypto::RandomBytes(SeedLength);
    pair.PublicKeyBytes = DerivePublicKey(pair.PrivateKeySeed);
    return pair;
}

QByteArray SshKeyGenerator::DerivePublicKey(QByteArrayView seed)
{
    if (seed.size() != SeedLength)
        throw ArgumentError(FailureKind::InvalidInput, SshTexts::SeedSize(), UserText::Of("ssh.seedSize"));
    // OpenSSL keeps the seed in its own secure-cleared storage and wipes it on free.
    const std::unique_ptr<EVP_PKEY, PkeyDeleter> key(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(seed.data()),
                                     static_cast<size_t>(seed.size())));
    if (!key)
        throw Crypto::CryptographicError(FailureKind::Failed, SshTexts::KeyNotCreated(),
                                         UserText::Reason("ssh.keyNotCreated"));
    QByteArray publicKey(PublicKeyLength, '\0');
    size_t length = static_cast<size_t>(publicKey.size());
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(publicKey.data()), &length) != 1 ||
        length != static_cast<size_t>(PublicKeyLength))
        throw Crypto::CryptographicError(FailureKind::Failed, SshTexts::PublicKeyNotDerived(),
                                         UserText::Reason("ssh.publicKeyNotDerived"));
    return publicKey;
}

SshPublicIdentity SshKeyGenerator::ToPublicIdentity(QByteArrayView publicKey)
{
    const QByteArray blob = EncodeOpenSshEd25519Blob(publicKey);
    return SshPublicIdentity{
        KeyType + QLatin1Char(' ') + QString::fromLatin1(blob.toBase64()) + QLatin1Char(' ') + KeyComment,
        ComputeFingerprint(blob),
    };
}

QByteArray SshKeyGenerator::EncodeOpenSshEd25519Blob(QByteArrayView publicKey)
{
    QByteArray blob;
    blob.reserve(4 + KeyType.size() + 4 + publicKey.size());
    WriteSshString(blob, QByteArrayView(KeyType.data(), KeyType.size()));
    WriteSshString(blob, publicKey);
    return blob;
}

void SshKeyGenerator::WriteSshString(QByteArray& stream, QByteArrayView bytes)
{
    // A caller's fault, never shown: keys and names are far shorter.
    if (bytes.size() > std::numeric_limits<uint32_t>::max())
        throw ArgumentError(FailureKind::InvalidInput, SshTexts::SshStringTooLong());
    const quint32 length = qToBigEndian(static_cast<quint32>(bytes.size()));
    stream.append(reinterpret_cast<const char*>(&length), 4);
    stream.append(bytes);
}

QString SshKeyGenerator::ComputeFingerprint(QByteArrayView blob)
{
    // The digest text is the host-key form; only the prefix tells them apart.
    return Tls::CertificateFingerprint::Prefix + HostKeyFingerprint(blob);
}

} // namespace Tollgard::Core::Ssh
