#include "core/crypto/Random.h"

#include "core/crypto/CryptographicError.h"

#include <openssl/rand.h>

#include <climits>

namespace Tollgard::Core::Crypto {

void FillRandom(unsigned char* out, qsizetype count)
{
    while (count > 0) {
        const int chunk = count > INT_MAX ? INT_MAX : static_cast<int>(count);
        if (RAND_bytes(out, chunk) != 1)
            throw CryptographicError(FailureKind::Failed, QStringLiteral("The secure random generator failed."),
                                     UserText::Reason("crypto.randomFailed"));
        out += chunk;
        count -= chunk;
    }
}

QByteArray RandomBytes(qsizetype count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    FillRandom(reinterpret_cast<unsigned char*>(bytes.data()), count);
    return bytes;
}

} // namespace Tollgard::Core::Crypto
