// The encrypted backup reader on arbitrary bytes. The key derivation runs one
// PBKDF2 iteration so that the fuzzer spends its time in the reader, not in
// the (deliberately slow) key stretching. The seed corpus holds files made
// with the password "fuzz" at that count, so the authenticated path is reached.
#include "core/crypto/CryptographicError.h"
#include "core/backup/BackupEncryption.h"
#include "core/backup/BackupEncryptionDetail.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Tollgard::Core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const QByteArray plaintext = Backup::detail::DecryptBackup(input, QStringLiteral("fuzz"), 1);
        if (plaintext.size() != input.size() - Backup::BackupEncryption::HeaderLength)
            std::abort();
    } catch (const Crypto::CryptographicError&) {
        // Refusing damaged or foreign input is the expected outcome.
    }
    return 0;
}
