#include "core/crypto/CryptographicError.h"
#include "core/crypto/Random.h"
#include "core/backup/BackupEncryption.h"
#include "core/backup/BackupEncryptionDetail.h"
#include "tests/support/RunProcess.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Backup;
using Crypto::CryptographicError;
using Tollgard::Tests::RunProcess;

namespace {

const QString TooShort = QStringLiteral("The file is too short to be an encrypted backup.");

const QByteArray Payload =
    QByteArrayLiteral(R"({"Version":3,"Endpoints":[],"DeviceSshKey":null,"HostKeyFingerprints":{}})");

// Decrypt must refuse, with our own error type, and not with the short-input message.
void ExpectRefused(const QByteArray& data, const QString& password, const char* what)
{
    try {
        const QByteArray plaintext = BackupEncryption::Decrypt(data, password);
        ADD_FAILURE() << what << ": decrypted to " << plaintext.size() << " bytes";
    } catch (const CryptographicError& error) {
        EXPECT_NE(error.Message(), TooShort) << what;
    }
}

TEST(BackupEncryption, RoundTripsWithAFreshSaltAndNonceEachTime)
{
    const QString password = QStringLiteral("correct horse battery staple");
    const QByteArray first = BackupEncryption::Encrypt(Payload, password);
    const QByteArray second = BackupEncryption::Encrypt(Payload, password);

    EXPECT_EQ(first.size(), Payload.size() + 44);
    EXPECT_NE(first.first(16), second.first(16));
    EXPECT_NE(first.sliced(16, 12), second.sliced(16, 12));
    EXPECT_EQ(BackupEncryption::Decrypt(first, password), Payload);
    EXPECT_EQ(BackupEncryption::Decrypt(second, password), Payload);
}

TEST(BackupEncryption, EmptyPlaintextUnderAnEmptyPasswordIsTheSmallestBackup)
{
    const QByteArray sealed = BackupEncryption::Encrypt({}, QString());
    ASSERT_EQ(sealed.size(), 44);
    EXPECT_TRUE(BackupEncryption::Decrypt(sealed, QString()).isEmpty());
}

TEST(BackupEncryption, RefusesInputShorterThanTheHeader)
{
    for (const qsizetype size : {0, 1, 43}) {
        try {
            BackupEncryption::Decrypt(QByteArray(size, '\0'), QStringLiteral("pw"));
            ADD_FAILURE() << size << " bytes were accepted";
        } catch (const CryptographicError& error) {
            EXPECT_EQ(error.Message(), TooShort) << size;
        }
    }
}

TEST(BackupEncryption, RefusesWrongPasswordsAndDamagedFiles)
{
    const QString password = QStringLiteral("Correct Horse");
    const QByteArray sealed = BackupEncryption::Encrypt(Payload, password);

    ExpectRefused(sealed, QStringLiteral("correct horse"), "password differing in case");
    ExpectRefused(sealed, QStringLiteral("Correct Horse "), "password with a trailing blank");
    ExpectRefused(sealed, QString(), "empty password");
    ExpectRefused(sealed.chopped(1), password, "truncated by one byte");
    ExpectRefused(sealed.first(44), password, "header only");
    ExpectRefused(sealed + '\0', password, "one byte appended");
    // Single flipped bits anywhere in the file: EverySingleBitFlipIsDetected.
}

// Every single bit of a small file matters. The iteration count plays no part
// in this, so the cheap internal path lets every bit be tried.
TEST(BackupEncryption, EverySingleBitFlipIsDetected)
{
    const QString password = QStringLiteral("pw");
    const QByteArray sealed = detail::EncryptBackup("hello", password, 1);
    ASSERT_EQ(detail::DecryptBackup(sealed, password, 1), QByteArray("hello"));
    int refused = 0;
    for (qsizetype bit = 0; bit < sealed.size() * 8; ++bit) {
        QByteArray damaged = sealed;
        damaged[bit / 8] = static_cast<char>(damaged[bit / 8] ^ (1 << (bit % 8)));
        try {
            detail::DecryptBackup(damaged, password, 1);
        } catch (const CryptographicError&) {
            ++refused;
        }
    }
    EXPECT_EQ(refused, sealed.size() * 8);
}

TEST(BackupEncryption, DerivesThePbkdf2HmacSha256KeyFromUtf8)
{
    // RFC 7914, section 11: PBKDF2-HMAC-SHA256 of "passwd" and "salt", one iteration.
    EXPECT_EQ(detail::DeriveBackupKey(QStringLiteral("passwd"), "salt", 1).view().toByteArray().toHex(),
              QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"));
    // The format's own count over a non-ASCII password, as Python's hashlib derives it
    // from the UTF-8 bytes (Latin-1 bytes would give 46d51446...).
    QByteArray salt;
    for (char i = 0; i < 16; ++i)
        salt.append(i);
    EXPECT_EQ(BackupEncryption::DeriveKey(QStringLiteral("Pässwörd ✓"), salt).view().toByteArray().toHex(),
              QByteArray("99ad05717fb7f09d5846d3e0c51468d34b174f3f65654c6a4bdb00cc50c6e014"));
}

// Python's cryptography package, an independent implementation, reads what we
// write and writes what we read.
TEST(BackupEncryption, InteroperatesWithPythonCryptography)
{
    const QString peer = QStringLiteral(TOLLGARD_FIXTURES_DIR "/export/backup_peer.py");
    const QString password = QStringLiteral("Grüße, 日本 🔑");
    const QByteArray plaintext = Payload + Crypto::RandomBytes(100 * 1024);
    QTemporaryDir dir;
    const auto path = [&dir](const char* name) { return dir.filePath(QLatin1String(name)); };
    const auto write = [](const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const auto read = [](const QString& file) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };

    write(path("ours.bin"), BackupEncryption::Encrypt(plaintext, password));
    auto out = RunProcess(QStringLiteral("python3"),
                          {peer, QStringLiteral("decrypt"), password, path("ours.bin"), path("ours.out")});
    ASSERT_EQ(out.ExitCode, 0) << out.StdErr.toStdString();
    EXPECT_EQ(read(path("ours.out")), plaintext);

    write(path("plain"), plaintext);
    out = RunProcess(QStringLiteral("python3"),
                     {peer, QStringLiteral("encrypt"), password, path("plain"), path("theirs.bin")});
    ASSERT_EQ(out.ExitCode, 0) << out.StdErr.toStdString();
    EXPECT_EQ(BackupEncryption::Decrypt(read(path("theirs.bin")), password), plaintext);
}

} // namespace
