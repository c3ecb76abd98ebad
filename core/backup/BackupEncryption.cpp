#include "core/backup/BackupEncryption.h"

#include "core/common/Errors.h"
#include "core/crypto/CryptographicError.h"
#include "core/crypto/Random.h"
#include "core/backup/BackupEncryptionDetail.h"
#include "core/backup/BackupTexts.h"

#include <QScopeGuard>

#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace Tollgard::Core::Backup {

namespace {

using Crypto::CryptographicError;

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const noexcept { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

const unsigned char* Bytes(QByteArrayView view) { return reinterpret_cast<const unsigned char*>(view.data()); }

[[noreturn]] void ThrowLibraryFailure()
{
    throw CryptographicError(FailureKind::Failed,
                             QStringLiteral("The cryptography library failed to process the backup."),
                             UserText::Reason("backup.cryptoFailed"));
}

void Check(int result)
{
    if (result != 1)
        ThrowLibraryFailure();
}

// AES-256-GCM with a 12-byte nonce; encrypting when `encrypt`, else decrypting.
CipherContext StartGcm(bool encrypt, const Crypto::SecretBytes& key, QByteArrayView nonce)
{
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context)
        ThrowLibraryFailure();
    Check(EVP_CipherInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt ? 1 : 0));
    Check(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr));
    Check(EVP_CipherInit_ex(context.get(), nullptr, nullptr, key.bytes(), Bytes(nonce), encrypt ? 1 : 0));
    return context;
}

// Runs the whole input through the cipher into `out` (same length; GCM is a
// stream mode), in pieces that fit the library's int lengths.
void Transform(EVP_CIPHER_CTX* context, QByteArrayView in, unsigned char* out)
{
    constexpr qsizetype Piece = qsizetype(1) << 30;
    for (qsizetype at = 0; at < in.size(); at += Piece) {
        const int length = static_cast<int>(qMin(Piece, in.size() - at));
        int written = 0;
        Check(EVP_CipherUpdate(context, out + at, &written, Bytes(in) + at, length));
        if (written != length)
            ThrowLibraryFailure();
    }
}

} // namespace

namespace detail {

Crypto::SecretBytes DeriveBackupKey(const QString& password, QByteArrayView salt, int iterations)
{
    QByteArray utf8 = password.toUtf8();
    const Crypto::SecretBytes passwordBytes(std::move(utf8));
    // Never shown: no password typed comes near 2 GiB.
    if (passwordBytes.size() > INT_MAX || salt.size() > INT_MAX)
        throw ArgumentError(FailureKind::InvalidInput, QStringLiteral("The password or the salt is too long."));
    Crypto::SecretBytes key = Crypto::SecretBytes::Zeroed(BackupEncryption::KeyLength);
    // An empty QByteArray's data pointer may be null; the library wants a valid one.
    static const char empty = 0;
    if (PKCS5_PBKDF2_HMAC(passwordBytes.isEmpty() ? &empty : passwordBytes.constData(),
                          static_cast<int>(passwordBytes.size()), Bytes(salt), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(key.size()), key.mutableBytes()) != 1)
        ThrowLibraryFailure();
    return key;
}

QByteArray EncryptBackup(QByteArrayView plaintext, const QString& password, int iterations)
{
    constexpr qsizetype TagAt = BackupEncryption::SaltLength + BackupEncryption::NonceLength;
    QByteArray result(BackupEncryption::HeaderLength + plaintext.size(), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(result.data());
    Crypto::FillRandom(out, TagAt);
    const QByteArrayView salt(result.constData(), BackupEncryption::SaltLength);
    const QByteArrayView nonce(result.constData() + BackupEncryption::SaltLength, BackupEncryption::NonceLength);

    const Crypto::SecretBytes key = DeriveBackupKey(password, salt, iterations);
    const CipherContext context = StartGcm(true, key, nonce);
    Transform(context.get(), plaintext, out + BackupEncryption::HeaderLength);
    unsigned char tail[16];
    int written = 0;
    Check(EVP_EncryptFinal_ex(context.get(), tail, &written));
    Check(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(BackupEncryption::TagLength),
                              out + TagAt));
    return result;
}

QByteArray DecryptBackup(QByteArrayView data, const QString& password, int iterations)
{
    // Never shown: an import or a pull turns it into its refusal.
    if (data.size() < BackupEncryption::HeaderLength)
        throw CryptographicError(FailureKind::InvalidInput, BackupTexts::TooShort());
    const QByteArrayView salt = data.first(BackupEncryption::SaltLength);
    const QByteArrayView nonce = data.sliced(BackupEncryption::SaltLength, BackupEncryption::NonceLength);
    QByteArray tag =
        data.sliced(BackupEncryption::SaltLength + BackupEncryption::NonceLength, BackupEncryption::TagLength)
            .toByteArray();
    const QByteArrayView ciphertext = data.sliced(BackupEncryption::HeaderLength);

    const Crypto::SecretBytes key = DeriveBackupKey(password, salt, iterations);
    const CipherContext context = StartGcm(false, key, nonce);
    QByteArray plaintext(ciphertext.size(), Qt::Uninitialized);
    // Unauthenticated bytes never leave this function, whichever way it ends.
    auto wipeUnlessAuthentic = qScopeGuard([&plaintext] { Crypto::Wipe(plaintext); });
    Transform(context.get(), ciphertext, reinterpret_cast<unsigned char*>(plaintext.data()));
    Check(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(BackupEncryption::TagLength),
                              tag.data()));
    unsigned char tail[16];
    int written = 0;
    // Never shown: an import or a pull turns it into its refusal.
    if (EVP_DecryptFinal_ex(context.get(), tail, &written) != 1)
        throw CryptographicError(
            FailureKind::InvalidInput,
            QStringLiteral("The data does not authenticate: the password is wrong or the data was changed."));
    wipeUnlessAuthentic.dismiss();
    return plaintext;
}

} // namespace detail

QByteArray BackupEncryption::Encrypt(QByteArrayView plaintext, const QString& password)
{
    return detail::EncryptBackup(plaintext, password, BackupKdfIterations);
}

QByteArray BackupEncryption::Decrypt(QByteArrayView data, const QString& password)
{
    return detail::DecryptBackup(data, password, BackupKdfIterations);
}

Crypto::SecretBytes BackupEncryption::DeriveKey(const QString& password, QByteArrayView salt)
{
    return detail::DeriveBackupKey(password, salt, BackupKdfIterations);
}

} // namespace Tollgard::Core::Backup
