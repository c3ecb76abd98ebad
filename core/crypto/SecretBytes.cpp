#include "core/crypto/SecretBytes.h"

#include <openssl/crypto.h>

namespace Tollgard::Core::Crypto {

void Wipe(QByteArray& bytes) noexcept
{
    if (bytes.isDetached() && !bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes = QByteArray();
}

SecretBytes SecretBytes::Zeroed(qsizetype size) { return SecretBytes(QByteArray(size, '\0')); }

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept
{
    if (this != &other) {
        Wipe(m_bytes);
        m_bytes = std::move(other.m_bytes);
        other.m_bytes = QByteArray();
    }
    return *this;
}

bool SecretBytes::Equals(QByteArrayView other) const noexcept
{
    if (other.size() != m_bytes.size())
        return false;
    return other.isEmpty() || CRYPTO_memcmp(other.data(), m_bytes.constData(), static_cast<size_t>(other.size())) == 0;
}

} // namespace Tollgard::Core::Crypto
