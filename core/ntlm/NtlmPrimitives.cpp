#include "core/ntlm/NtlmPrimitives.h"

#include "core/crypto/CryptographicError.h"

#include <QtEndian>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>

namespace Tollgard::Core::Ntlm {

namespace {

std::uint32_t Rotl(std::uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

void Md4Block(std::uint32_t state[4], const unsigned char* block)
{
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        x[i] = std::uint32_t(block[i * 4]) | std::uint32_t(block[i * 4 + 1]) << 8 |
               std::uint32_t(block[i * 4 + 2]) << 16 | std::uint32_t(block[i * 4 + 3]) << 24;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    const auto f = [](std::uint32_t x1, std::uint32_t y, std::uint32_t z) { return (x1 & y) | (~x1 & z); };
    const auto g = [](std::uint32_t x1, std::uint32_t y, std::uint32_t z) { return (x1 & y) | (x1 & z) | (y & z); };
    const auto h = [](std::uint32_t x1, std::uint32_t y, std::uint32_t z) { return x1 ^ y ^ z; };

    static constexpr int r1[4] = {3, 7, 11, 19};
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t t = Rotl(a + f(b, c, d) + x[i], r1[i % 4]);
        a = d;
        d = c;
        c = b;
        b = t;
    }
    static constexpr int r2[4] = {3, 5, 9, 13};
    static constexpr int o2[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t t = Rotl(a + g(b, c, d) + x[o2[i]] + 0x5A827999u, r2[i % 4]);
        a = d;
        d = c;
        c = b;
        b = t;
    }
    static constexpr int r3[4] = {3, 9, 11, 15};
    static constexpr int o3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t t = Rotl(a + h(b, c, d) + x[o3[i]] + 0x6ED9EBA1u, r3[i % 4]);
        a = d;
        d = c;
        c = b;
        b = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

QByteArray Md4::Hash(QByteArrayView data)
{
    std::uint32_t state[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const qsizetype size = data.size();
    qsizetype done = 0;
    for (; done + 64 <= size; done += 64)
        Md4Block(state, bytes + done);

    unsigned char tail[128] = {};
    const qsizetype rest = size - done;
    if (rest > 0)
        std::memcpy(tail, bytes + done, static_cast<size_t>(rest));
    tail[rest] = 0x80;
    const qsizetype tailSize = rest < 56 ? 64 : 128;
    const std::uint64_t bits = static_cast<std::uint64_t>(size) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailSize - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
    Md4Block(state, tail);
    if (tailSize == 128)
        Md4Block(state, tail + 64);

    QByteArray digest(16, Qt::Uninitialized);
    for (int i = 0; i < 16; ++i)
        digest[i] = static_cast<char>(state[i / 4] >> (8 * (i % 4)));
    return digest;
}

Rc4::Rc4(QByteArrayView key)
{
    for (int i = 0; i < 256; ++i)
        m_s[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i);
    if (key.isEmpty())
        return;
    std::uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<std::uint8_t>(j + m_s[static_cast<size_t>(i)] + static_cast<std::uint8_t>(key[i % key.size()]));
        std::swap(m_s[static_cast<size_t>(i)], m_s[j]);
    }
}

Rc4::~Rc4()
{
    // The permutation is as good as the key.
    volatile std::uint8_t* p = m_s.data();
    for (size_t i = 0; i < m_s.size(); ++i)
        p[i] = 0;
}

void Rc4::ProcessInPlace(char* data, qsizetype size)
{
    for (qsizetype k = 0; k < size; ++k) {
        m_i = static_cast<std::uint8_t>(m_i + 1);
        m_j = static_cast<std::uint8_t>(m_j + m_s[m_i]);
        std::swap(m_s[m_i], m_s[m_j]);
        data[k] =
            static_cast<char>(static_cast<std::uint8_t>(data[k]) ^ m_s[static_cast<std::uint8_t>(m_s[m_i] + m_s[m_j])]);
    }
}

QByteArray Rc4::Process(QByteArrayView data)
{
    QByteArray out(data.data(), data.size());
    ProcessInPlace(out.data(), out.size());
    return out;
}

QByteArray Utf16Le(const QString& text)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), bytes.data() + i * 2);
    return bytes;
}

QByteArray Md5(QByteArrayView data)
{
    QByteArray digest(16, Qt::Uninitialized);
    unsigned int size = 0;
    if (EVP_Digest(data.data(), static_cast<size_t>(data.size()), reinterpret_cast<unsigned char*>(digest.data()),
                   &size, EVP_md5(), nullptr) != 1) {
        // A system whose OpenSSL refuses MD5 (a FIPS policy) cannot speak NTLM.
        throw Crypto::CryptographicError(FailureKind::Failed, QStringLiteral("MD5 is not available."),
                                         UserText::Reason("crypto.md5Unavailable"));
    }
    return digest;
}

QByteArray HmacMd5(QByteArrayView key, QByteArrayView data)
{
    QByteArray mac(16, Qt::Uninitialized);
    unsigned int size = 0;
    static const unsigned char empty = 0;
    const auto* keyBytes = key.isEmpty() ? &empty : reinterpret_cast<const unsigned char*>(key.data());
    const auto* dataBytes = data.isEmpty() ? &empty : reinterpret_cast<const unsigned char*>(data.data());
    if (HMAC(EVP_md5(), keyBytes, static_cast<int>(key.size()), dataBytes, static_cast<size_t>(data.size()),
             reinterpret_cast<unsigned char*>(mac.data()), &size) == nullptr) {
        throw Crypto::CryptographicError(FailureKind::Failed, QStringLiteral("HMAC-MD5 is not available."),
                                         UserText::Reason("crypto.md5Unavailable"));
    }
    return mac;
}

} // namespace Tollgard::Core::Ntlm
