// The SESSION_SETUP reply reader on arbitrary messages: the security buffer
// must come from inside the body, and the NTLM challenge in it is read too.
#include "SmbReply.h"

#include "core/ntlm/NtlmAuthenticator.h"

using namespace Tollgard::Core::Smb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return Tollgard::Fuzz::FuzzSmbReply(data, size, [](QByteArrayView body) {
        const QByteArray token = Smb2Session::ExtractOffsetLengthBuffer(body, 4);
        if (token.size() > body.size())
            std::abort();
        try {
            const auto challenge = Tollgard::Core::Ntlm::NtlmAuthenticator::ParseChallengeMessage(token);
            (void)challenge;
        } catch (const Tollgard::Core::Ntlm::NtlmError&) {
        }
    });
}
