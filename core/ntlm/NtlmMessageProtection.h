#pragma once

#include "core/ntlm/NtlmPrimitives.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace Tollgard::Core::Ntlm {

// Message integrity and confidentiality of MS-NLMP 3.4 with extended session
// security and 128-bit keys, for one direction of an exchange: one instance for
// what the client sends, one for what it receives. Each call moves the
// instance's sequence number and RC4 keystream forward, also a failed check,
// so messages must pass through in the order they travel.
class NtlmMessageProtection {
public:
    // keyExchange: NTLMSSP_NEGOTIATE_KEY_EXCH was negotiated, so the checksum
    // of every signature is itself RC4-encrypted with the sealing keystream.
    static NtlmMessageProtection ForClientToServer(QByteArrayView sessionKey, bool keyExchange = false);
    static NtlmMessageProtection ForServerToClient(QByteArrayView sessionKey, bool keyExchange = false);

    NtlmMessageProtection(QByteArrayView sealingKey, QByteArrayView signingKey, bool keyExchange);

    // The 16-byte signature followed by the encrypted message.
    QByteArray Seal(QByteArrayView message);
    // Raises NtlmError when the token is shorter than a signature or its
    // checksum does not match.
    QByteArray Unseal(QByteArrayView token);

    // Integrity only: the 16-byte signature of a message that travels in the clear.
    QByteArray Sign(QByteArrayView message);
    // Raises NtlmError when the signature does not match the message.
    void Verify(QByteArrayView message, QByteArrayView signature);

    std::int32_t SequenceNumber() const { return m_sequence; }

    static QByteArray SealKey(QByteArrayView sessionKey, QByteArrayView constant);
    static QByteArray SignKey(QByteArrayView sessionKey, QByteArrayView constant);

private:
    QByteArray Checksum(QByteArrayView message);

    Rc4 m_rc4;
    QByteArray m_signingKey;
    std::int32_t m_sequence = 0;
    bool m_keyExchange = false;
};

} // namespace Tollgard::Core::Ntlm
