#include "core/ntlm/NtlmAuthenticator.h"

#include "core/crypto/Random.h"
#include "core/ntlm/NtlmPrimitives.h"

#include <QDateTime>
#include <QtEndian>

namespace Tollgard::Core::Ntlm {

namespace {

constexpr std::uint16_t AvIdEol = 0;
constexpr std::uint16_t AvIdFlags = 6;
constexpr std::uint16_t AvIdTimestamp = 7;
constexpr std::uint32_t AvFlagMicPresent = 0x2;

// Windows 10, NTLM revision 15: what the Version field of our messages says.
const QByteArray& VersionField()
{
    static const QByteArray version("\x0a\x00\x00\x00\x00\x00\x00\x0f", 8);
    return version;
}

quint16 ReadU16(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }

quint32 ReadU32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }

void WriteU16(QByteArray& b, qsizetype at, quint16 v) { qToLittleEndian<quint16>(v, b.data() + at); }

void WriteU32(QByteArray& b, qsizetype at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); }

// An 8-byte security-buffer field: Len, MaxLen (equal), BufferOffset.
void WriteField(QByteArray& message, qsizetype fieldOffset, qsizetype length, qsizetype bufferOffset)
{
    WriteU16(message, fieldOffset, static_cast<quint16>(length));
    WriteU16(message, fieldOffset + 2, static_cast<quint16>(length));
    WriteU32(message, fieldOffset + 4, static_cast<quint32>(bufferOffset));
}

// The server's AV pairs with MsvAvFlags bit 0x2 set, telling the server that the
// message carries a MIC: an existing MsvAvFlags pair is updated, otherwise one
// is added before MsvAvEOL.
QByteArray WithMicFlag(const QByteArray& targetInfo)
{
    QByteArray out = targetInfo;
    qsizetype pos = 0;
    while (pos + 4 <= out.size()) {
        const quint16 id = ReadU16(out, pos);
        const quint16 len = ReadU16(out, pos + 2);
        if (id == AvIdEol || pos + 4 + len > out.size())
            break;
        if (id == AvIdFlags && len >= 4) {
            WriteU32(out, pos + 4, ReadU32(out, pos + 4) | AvFlagMicPresent);
            return out;
        }
        pos += 4 + len;
    }
    QByteArray pair(8, '\0');
    WriteU16(pair, 0, AvIdFlags);
    WriteU16(pair, 2, 4);
    WriteU32(pair, 4, AvFlagMicPresent);
    out.truncate(pos);
    out += pair;
    out += QByteArray(4, '\0'); // MsvAvEOL
    return out;
}

} // namespace

const QByteArray& NtlmSignature()
{
    static const QByteArray signature("NTLMSSP\0", 8);
    return signature;
}

namespace NtlmAuthenticator {

QByteArray BuildNegotiateMessage(std::uint32_t flags)
{
    const bool version = (flags & NegotiateFlag::Version) != 0;
    QByteArray message(version ? 40 : 32, '\0');
    message.replace(0, 8, NtlmSignature());
    WriteU32(message, 8, 1);
    WriteU32(message, 12, flags);
    if (version) {
        // Empty domain and workstation fields point past the fixed part.
        WriteField(message, 16, 0, 40);
        WriteField(message, 24, 0, 40);
        message.replace(32, 8, VersionField());
    }
    return message;
}

ChallengeMessage ParseChallengeMessage(const QByteArray& message)
{
    if (message.size() < 32 || !message.startsWith(NtlmSignature()))
        throw NtlmError(FailureKind::ProtocolError,
                        QStringLiteral("The server's NTLM challenge is not an NTLM message."),
                        UserText::Reason("ntlm.reply.notNtlm"));
    const quint32 type = ReadU32(message, 8);
    if (type != 2) {
        throw NtlmError(FailureKind::ProtocolError,
                        QStringLiteral("Expected NTLM challenge, got type %1 instead.").arg(type),
                        UserText::Reason("ntlm.reply.notChallenge", {QString::number(type)}));
    }
    ChallengeMessage challenge;
    challenge.NegotiateFlags = ReadU32(message, 20);
    challenge.ServerChallenge = message.mid(24, 8);

    if ((challenge.NegotiateFlags & NegotiateFlag::TargetInfo) != 0 && message.size() >= 48) {
        const quint16 length = ReadU16(message, 40);
        const auto offset = static_cast<qint32>(ReadU32(message, 44));
        if (length != 0 && offset >= 0 && qint64(offset) + length <= message.size())
            challenge.TargetInfo = message.mid(offset, length);
    }

    const QByteArray& info = challenge.TargetInfo;
    qsizetype pos = 0;
    while (pos + 4 <= info.size()) {
        const quint16 id = ReadU16(info, pos);
        const quint16 len = ReadU16(info, pos + 2);
        if (id == AvIdEol || pos + 4 + len > info.size())
            break;
        if (id == AvIdFlags && len >= 4 && (ReadU32(info, pos + 4) & AvFlagMicPresent) != 0)
            challenge.MicRequired = true;
        if (id == AvIdTimestamp && len == 8)
            challenge.Timestamp = qFromLittleEndian<quint64>(info.constData() + pos + 4);
        pos += 4 + len;
    }
    return challenge;
}

QByteArray Ntowfv2(const QString& password, const QString& user, const QString& domain)
{
    const QByteArray ntHash = Md4::Hash(Utf16Le(password));
    return HmacMd5(ntHash, Utf16Le(user.toUpper() + domain));
}

std::uint64_t FileTimeNow()
{
    // 11644473600 s lie between 1601-01-01 and 1970-01-01.
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    return static_cast<std::uint64_t>(ms + 11644473600000LL) * 10000ULL;
}

AuthenticationResult BuildAuthenticateMessage(const QByteArray& negotiateMessage, const QByteArray& challengeMessage,
                                              const ChallengeMessage& challenge, const QString& user,
                                              const QString& password, const QString& domain, std::uint32_t flags,
                                              const AuthenticateOptions& options)
{
    const AuthenticateEntropy entropy{Crypto::RandomBytes(8), FileTimeNow(), Crypto::RandomBytes(16)};
    return BuildAuthenticateMessage(negotiateMessage, challengeMessage, challenge, user, password, domain, flags,
                                    options, entropy);
}

AuthenticationResult BuildAuthenticateMessage(const QByteArray& negotiateMessage, const QByteArray& challengeMessage,
                                              const ChallengeMessage& challenge, const QString& user,
                                              const QString& password, const QString& domain, std::uint32_t flags,
                                              const AuthenticateOptions& options, const AuthenticateEntropy& entropy)
{
    const QByteArray responseKey = Ntowfv2(password, user, domain);
    const QByteArray& clientChallenge = entropy.ClientChallenge;

    const bool serverTime = options.UseServerTimestamp && challenge.Timestamp.has_value();
    const std::uint64_t time = serverTime ? *challenge.Timestamp : entropy.Time;
    const QByteArray targetInfo = serverTime ? WithMicFlag(challenge.TargetInfo) : challenge.TargetInfo;
    const bool withMic = challenge.MicRequired || serverTime;
    const bool withVersion = (flags & NegotiateFlag::Version) != 0;
    const bool keyExchange = (flags & NegotiateFlag::KeyExchange) != 0;

    QByteArray blob;
    blob.reserve(28 + targetInfo.size() + 4);
    blob.append("\x01\x01\0\0\0\0\0\0", 8);
    char timeBytes[8];
    qToLittleEndian<quint64>(time, timeBytes);
    blob.append(timeBytes, 8);
    blob.append(clientChallenge);
    blob.append(4, '\0');
    blob.append(targetInfo);
    blob.append(4, '\0');

    const QByteArray ntProofStr = HmacMd5(responseKey, challenge.ServerChallenge + blob);
    const QByteArray ntResponse = ntProofStr + blob;
    const QByteArray lmResponse =
        serverTime ? QByteArray(24, '\0')
                   : HmacMd5(responseKey, challenge.ServerChallenge + clientChallenge) + clientChallenge;

    const QByteArray sessionBaseKey = HmacMd5(responseKey, ntProofStr);
    QByteArray exportedSessionKey = sessionBaseKey;
    QByteArray encryptedSessionKey;
    if (keyExchange) {
        // With NTLMv2 the key-exchange key is the session base key.
        exportedSessionKey = entropy.ExportedSessionKey;
        encryptedSessionKey = Rc4(sessionBaseKey).Process(exportedSessionKey);
    }

    const QByteArray domainBytes = Utf16Le(domain);
    const QByteArray userBytes = Utf16Le(user);
    const QByteArray workstationBytes = Utf16Le(options.Workstation);

    const qsizetype micOffset = withVersion ? 72 : 64;
    const qsizetype fixedSize = micOffset + (withMic ? 16 : 0);
    const qsizetype lmOffset = fixedSize;
    const qsizetype ntOffset = lmOffset + lmResponse.size();
    const qsizetype domainOffset = ntOffset + ntResponse.size();
    const qsizetype userOffset = domainOffset + domainBytes.size();
    const qsizetype workstationOffset = userOffset + userBytes.size();
    const qsizetype keyOffset = workstationOffset + workstationBytes.size();
    const qsizetype total = keyOffset + encryptedSessionKey.size();

    QByteArray message(total, '\0');
    message.replace(0, 8, NtlmSignature());
    WriteU32(message, 8, 3);
    WriteField(message, 12, lmResponse.size(), lmOffset);
    WriteField(message, 20, ntResponse.size(), ntOffset);
    WriteField(message, 28, domainBytes.size(), domainOffset);
    WriteField(message, 36, userBytes.size(), userOffset);
    WriteField(message, 44, workstationBytes.size(), workstationOffset);
    if (keyExchange)
        WriteField(message, 52, encryptedSessionKey.size(), keyOffset);
    WriteU32(message, 60, flags);
    if (withVersion)
        message.replace(64, 8, VersionField());
    message.replace(lmOffset, lmResponse.size(), lmResponse);
    message.replace(ntOffset, ntResponse.size(), ntResponse);
    message.replace(domainOffset, domainBytes.size(), domainBytes);
    message.replace(userOffset, userBytes.size(), userBytes);
    message.replace(workstationOffset, workstationBytes.size(), workstationBytes);
    message.replace(keyOffset, encryptedSessionKey.size(), encryptedSessionKey);

    if (withMic) {
        const QByteArray mic = HmacMd5(exportedSessionKey, negotiateMessage + challengeMessage + message);
        message.replace(micOffset, 16, mic);
    }
    return {message, exportedSessionKey};
}

} // namespace NtlmAuthenticator

} // namespace Tollgard::Core::Ntlm
