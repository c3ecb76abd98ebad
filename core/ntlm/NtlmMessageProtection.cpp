#include "core/ntlm/NtlmMessageProtection.h"

#include "core/crypto/SecretBytes.h"
#include "core/ntlm/NtlmAuthenticator.h"

#include <QtEndian>

#include <openssl/crypto.h>

namespace Tollgard::Core::Ntlm {

namespace {

// The magic constants of SEALKEY and SIGNKEY, each with its terminating zero byte.
QByteArray Ascii(const char* text) { return QByteArray(text, static_cast<qsizetype>(qstrlen(text)) + 1); }

const QByteArray& ClientSealConstant()
{
    static const QByteArray c = Ascii("session key to client-to-server sealing key magic constant");
    return c;
}
const QByteArray& ServerSealConstant()
{
    static const QByteArray c = Ascii("session key to server-to-client sealing key magic constant");
    return c;
}
const QByteArray& ClientSignConstant()
{
    static const QByteArray c = Ascii("session key to client-to-server signing key magic constant");
    return c;
}
const QByteArray& ServerSignConstant()
{
    static const QByteArray c = Ascii("session key to server-to-client signing key magic constant");
    return c;
}

QByteArray SeqNumBytes(std::int32_t sequence)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(static_cast<quint32>(sequence), bytes.data());
    return bytes;
}

} // namespace

QByteArray NtlmMessageProtection::SealKey(QByteArrayView sessionKey, QByteArrayView constant)
{
    return Md5(sessionKey.toByteArray() + constant.toByteArray());
}

QByteArray NtlmMessageProtection::SignKey(QByteArrayView sessionKey, QByteArrayView constant)
{
    return Md5(sessionKey.toByteArray() + constant.toByteArray());
}

NtlmMessageProtection NtlmMessageProtection::ForClientToServer(QByteArrayView sessionKey, bool keyExchange)
{
    Crypto::SecretBytes sealing(SealKey(sessionKey, ClientSealConstant()));
    return {sealing.view(), SignKey(sessionKey, ClientSignConstant()), keyExchange};
}

NtlmMessageProtection NtlmMessageProtection::ForServerToClient(QByteArrayView sessionKey, bool keyExchange)
{
    Crypto::SecretBytes sealing(SealKey(sessionKey, ServerSealConstant()));
    return {sealing.view(), SignKey(sessionKey, ServerSignConstant()), keyExchange};
}

NtlmMessageProtection::NtlmMessageProtection(QByteArrayView sealingKey, QByteArrayView signingKey, bool keyExchange)
    : m_rc4(sealingKey), m_signingKey(signingKey.toByteArray()), m_keyExchange(keyExchange)
{
}

QByteArray NtlmMessageProtection::Checksum(QByteArrayView message)
{
    QByteArray checksum = HmacMd5(m_signingKey, SeqNumBytes(m_sequence) + message.toByteArray()).left(8);
    // Under key exchange the checksum takes the keystream's next eight bytes,
    // after the message's own when the message is sealed.
    if (m_keyExchange)
        m_rc4.ProcessInPlace(checksum.data(), checksum.size());
    return checksum;
}

QByteArray NtlmMessageProtection::Seal(QByteArrayView message)
{
    QByteArray token(16 + message.size(), Qt::Uninitialized);
    std::copy(message.begin(), message.end(), token.begin() + 16);
    m_rc4.ProcessInPlace(token.data() + 16, message.size());
    const QByteArray checksum = Checksum(message);
    qToLittleEndian<quint32>(1, token.data());
    std::copy(checksum.begin(), checksum.end(), token.begin() + 4);
    qToLittleEndian<quint32>(static_cast<quint32>(m_sequence), token.data() + 12);
    ++m_sequence;
    return token;
}

QByteArray NtlmMessageProtection::Unseal(QByteArrayView token)
{
    if (token.size() < 16)
        throw NtlmError(FailureKind::ProtocolError, QStringLiteral("The sealed message is shorter than its signature."),
                        UserText::Reason("ntlm.reply.sealedTooShort"));
    QByteArray plain(token.data() + 16, token.size() - 16);
    m_rc4.ProcessInPlace(plain.data(), plain.size());
    const QByteArray expected = Checksum(plain);
    ++m_sequence;
    // The receiver's own counter goes into the MAC, so a replayed or reordered
    // token fails here too.
    if (CRYPTO_memcmp(expected.constData(), token.data() + 4, 8) != 0)
        throw NtlmError(FailureKind::ProtocolError, QStringLiteral("The sealed message failed its integrity check."),
                        UserText::Reason("ntlm.reply.integrityFailed"));
    return plain;
}

QByteArray NtlmMessageProtection::Sign(QByteArrayView message)
{
    QByteArray signature(16, Qt::Uninitialized);
    const QByteArray checksum = Checksum(message);
    qToLittleEndian<quint32>(1, signature.data());
    std::copy(checksum.begin(), checksum.end(), signature.begin() + 4);
    qToLittleEndian<quint32>(static_cast<quint32>(m_sequence), signature.data() + 12);
    ++m_sequence;
    return signature;
}

void NtlmMessageProtection::Verify(QByteArrayView message, QByteArrayView signature)
{
    const QByteArray expected = Checksum(message);
    ++m_sequence;
    if (signature.size() != 16 || CRYPTO_memcmp(expected.constData(), signature.data() + 4, 8) != 0)
        throw NtlmError(FailureKind::ProtocolError, QStringLiteral("The message signature does not match."),
                        UserText::Reason("ntlm.reply.signatureMismatch"));
}

} // namespace Tollgard::Core::Ntlm
