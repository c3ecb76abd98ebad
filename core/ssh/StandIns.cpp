#include "core/ssh/StandIns.h"

#include "core/common/Errors.h"

#include <QtEndian>

#include <openssl/evp.h>

namespace Tollgard::Core::Ssh {

namespace {

void PutUint32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void PutString(QByteArray& out, QByteArrayView bytes)
{
    PutUint32(out, static_cast<quint32>(bytes.size()));
    out.append(bytes.data(), bytes.size());
}

} // namespace

QByteArray Ed25519OpenSshText(const QByteArray& seed)
{
    if (seed.size() != 32) {
        throw ArgumentError(QStringLiteral("An Ed25519 seed has 32 bytes."));
    }
    EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                                 reinterpret_cast<const unsigned char*>(seed.constData()), 32);
    QByteArray publicKey(32, '\0');
    size_t length = 32;
    EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(publicKey.data()), &length);
    EVP_PKEY_free(key);

    QByteArray blob;
    PutString(blob, "ssh-ed25519");
    PutString(blob, publicKey);

    QByteArray secret;
    PutUint32(secret, 0x5447u);
    PutUint32(secret, 0x5447u);
    PutString(secret, "ssh-ed25519");
    PutString(secret, publicKey);
    PutString(secret, seed + publicKey);
    PutString(secret, "tollgard");
    for (char pad = 1; secret.size() % 8 != 0; ++pad) {
        secret.append(pad);
    }

    QByteArray body("openssh-key-v1", 15);
    PutString(body, "none");
    PutString(body, "none");
    PutString(body, "");
    PutUint32(body, 1);
    PutString(body, blob);
    PutString(body, secret);

    QByteArray base64 = body.toBase64();
    QByteArray text("-----BEGIN OPENSSH PRIVATE KEY-----\n");
    for (qsizetype i = 0; i < base64.size(); i += 70) {
        text += base64.mid(i, 70) + '\n';
    }
    text += "-----END OPENSSH PRIVATE KEY-----\n";
    secret.fill('\0');
    body.fill('\0');
    base64.fill('\0');
    return text;
}

} // namespace Tollgard::Core::Ssh
