// The NTLM challenge reader on arbitrary bytes: it either raises NtlmError or
// returns an 8-byte server challenge and target info that lies inside the
// message; the authenticate step and unsealing accept whatever it returns.
#include "core/ntlm/NtlmAuthenticator.h"
#include "core/ntlm/NtlmMessageProtection.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Tollgard::Core::Ntlm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray message(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ChallengeMessage challenge;
    try {
        challenge = NtlmAuthenticator::ParseChallengeMessage(message);
    } catch (const NtlmError&) {
        return 0;
    }
    if (challenge.ServerChallenge.size() != 8 || challenge.TargetInfo.size() > message.size())
        std::abort();
    const quint32 flags = CredSspNtlmFlags | NegotiateFlag::KeyExchange | NegotiateFlag::Version;
    const AuthenticationResult result = NtlmAuthenticator::BuildAuthenticateMessage(
        NtlmAuthenticator::BuildNegotiateMessage(flags), message, challenge, QStringLiteral("u"), QStringLiteral("p"),
        QStringLiteral("d"), flags, {.UseServerTimestamp = true});
    if (result.SessionKey.size() != 16)
        std::abort();
    try {
        NtlmMessageProtection::ForServerToClient(result.SessionKey, true).Unseal(message);
    } catch (const NtlmError&) {
    }
    return 0;
}
