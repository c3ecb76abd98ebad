#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>

namespace Tollgard::Core::Ntlm {

// MD4 (RFC 1320). NTOWFv2 needs it, and OpenSSL 3 keeps it only in its legacy
// provider, which is not loaded by default and may be absent on a locked-down
// system; the algorithm is small enough to carry.
namespace Md4 {
QByteArray Hash(QByteArrayView data);
}

// The RC4 stream cipher. NTLM sealing needs it; OpenSSL 3 keeps it only in the
// legacy provider too. The permutation and both indices persist, so successive
// Process calls continue one keystream.
class Rc4 {
public:
    explicit Rc4(QByteArrayView key);
    ~Rc4();
    Rc4(const Rc4&) = default;
    Rc4& operator=(const Rc4&) = default;

    QByteArray Process(QByteArrayView data);
    void ProcessInPlace(char* data, qsizetype size);

private:
    std::array<std::uint8_t, 256> m_s{};
    std::uint8_t m_i = 0;
    std::uint8_t m_j = 0;
};

// Text as UTF-16 little-endian without a byte-order mark or terminator, as
// NTLM and SMB2 put every string on the wire.
QByteArray Utf16Le(const QString& text);

// MD5 and HMAC-MD5 (RFC 2104) from OpenSSL.
QByteArray Md5(QByteArrayView data);
QByteArray HmacMd5(QByteArrayView key, QByteArrayView data);

} // namespace Tollgard::Core::Ntlm
