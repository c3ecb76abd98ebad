#pragma once

#include "core/crypto/SecretBytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace Tollgard::Core::Backup {

// The encrypted backup file: salt (16 bytes), nonce (12), AES-256-GCM tag (16),
// then the ciphertext, as long as the plaintext. No header, magic or version.
// The key is PBKDF2-HMAC-SHA-256 over the UTF-8 password (unchanged) and the
// salt, 200,000 iterations, 32 bytes; no associated data.
class BackupEncryption {
public:
    BackupEncryption() = delete;

    static constexpr qsizetype SaltLength = 16;
    static constexpr qsizetype NonceLength = 12;
    static constexpr qsizetype TagLength = 16;
    static constexpr qsizetype HeaderLength = SaltLength + NonceLength + TagLength;
    static constexpr qsizetype KeyLength = 32;
    static constexpr int BackupKdfIterations = 200000;

    // A fresh salt and nonce for every call.
    static QByteArray Encrypt(QByteArrayView plaintext, const QString& password);

    // Crypto::CryptographicError with BackupTexts::TooShort() for input under 44
    // bytes (before any key derivation), or when the data does not
    // authenticate (wrong password, any changed or missing byte); no plaintext
    // is released then.
    static QByteArray Decrypt(QByteArrayView data, const QString& password);

    static Crypto::SecretBytes DeriveKey(const QString& password, QByteArrayView salt);
};

} // namespace Tollgard::Core::Backup
