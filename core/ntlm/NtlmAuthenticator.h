#pragma once

#include "core/common/Errors.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Ntlm {

// A message of the peer that is not the NTLM message it should be, or a
// sealed or signed message that does not check out.
class NtlmError : public Error {
public:
    using Error::Error;
};

// NegotiateFlags bits (MS-NLMP 2.2.2.5) that callers combine.
namespace NegotiateFlag {
inline constexpr std::uint32_t Unicode = 0x00000001;
inline constexpr std::uint32_t RequestTarget = 0x00000004;
inline constexpr std::uint32_t Sign = 0x00000010;
inline constexpr std::uint32_t Seal = 0x00000020;
inline constexpr std::uint32_t Ntlm = 0x00000200;
inline constexpr std::uint32_t AlwaysSign = 0x00008000;
inline constexpr std::uint32_t ExtendedSessionSecurity = 0x00080000;
inline constexpr std::uint32_t TargetInfo = 0x00800000;
inline constexpr std::uint32_t Version = 0x02000000;
inline constexpr std::uint32_t Negotiate128 = 0x20000000;
inline constexpr std::uint32_t KeyExchange = 0x40000000;
inline constexpr std::uint32_t Negotiate56 = 0x80000000;
} // namespace NegotiateFlag

// SMB2 session setup: NTLMv2 with extended session security, signing through
// SMB2's own HMAC, no key exchange.
inline constexpr std::uint32_t SmbNtlmFlags = 0xA0088205;
// CredSSP without key exchange; add NegotiateFlag::KeyExchange (and Version)
// for servers that insist on it.
inline constexpr std::uint32_t CredSspNtlmFlags = 0xA0088235;

// "NTLMSSP" and a zero byte.
const QByteArray& NtlmSignature();

struct ChallengeMessage {
    QByteArray ServerChallenge;             // 8 bytes
    QByteArray TargetInfo;                  // the server's AV_PAIR list, byte for byte; empty when absent or misplaced
    bool MicRequired = false;               // an MsvAvFlags pair asks for a MIC
    std::optional<std::uint64_t> Timestamp; // MsvAvTimestamp (a Windows file time) when the server sent one
    std::uint32_t NegotiateFlags = 0;       // as the server answered them

    bool operator==(const ChallengeMessage&) const = default;
};

struct AuthenticationResult {
    QByteArray AuthenticateMessage;
    // The exported session key: the session base key, or with key exchange the
    // random key the message carries encrypted. Signing and sealing derive from it.
    QByteArray SessionKey;

    bool operator==(const AuthenticationResult&) const = default;
};

struct AuthenticateOptions {
    // Take the client blob's time from the challenge's MsvAvTimestamp when it
    // has one. As MS-NLMP 3.1.5.1.2 asks, the LM response is then 24 zero bytes
    // and the message carries a MIC, announced by MsvAvFlags bit 0x2 in the
    // blob's copy of the target information. Servers that check the time
    // window against their own clock (RDP NLA) need this.
    bool UseServerTimestamp = false;
    // Workstation name sent in the message (a fixed name of the application,
    // never the device's host name).
    QString Workstation = QStringLiteral("TOLLGARD");
};

// Inputs that are normally fresh random bytes and the clock; fixed only by
// tests that replay published vectors.
struct AuthenticateEntropy {
    QByteArray ClientChallenge;    // 8 bytes
    std::uint64_t Time = 0;        // Windows file time
    QByteArray ExportedSessionKey; // 16 bytes, used only with key exchange
};

namespace NtlmAuthenticator {

QByteArray BuildNegotiateMessage(std::uint32_t flags);

// Raises NtlmError when the bytes are not a CHALLENGE_MESSAGE.
ChallengeMessage ParseChallengeMessage(const QByteArray& message);

// negotiateMessage and challengeMessage are the exact bytes sent and received
// (the MIC covers them). Key exchange happens when flags hold
// NegotiateFlag::KeyExchange; a Version field is written when they hold
// NegotiateFlag::Version.
AuthenticationResult BuildAuthenticateMessage(const QByteArray& negotiateMessage, const QByteArray& challengeMessage,
                                              const ChallengeMessage& challenge, const QString& user,
                                              const QString& password, const QString& domain, std::uint32_t flags,
                                              const AuthenticateOptions& options = {});

AuthenticationResult BuildAuthenticateMessage(const QByteArray& negotiateMessage, const QByteArray& challengeMessage,
                                              const ChallengeMessage& challenge, const QString& user,
                                              const QString& password, const QString& domain, std::uint32_t flags,
                                              const AuthenticateOptions& options, const AuthenticateEntropy& entropy);

// NTOWFv2: HMAC_MD5(MD4(UTF-16LE(password)), UTF-16LE(upper-cased user + domain)).
QByteArray Ntowfv2(const QString& password, const QString& user, const QString& domain);

// The current time as a Windows file time (100 ns ticks since 1601-01-01 UTC).
std::uint64_t FileTimeNow();

} // namespace NtlmAuthenticator

} // namespace Tollgard::Core::Ntlm
