// The NEGOTIATE reply reader on arbitrary messages.
#include "SmbReply.h"

using namespace Tollgard::Core::Smb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return Tollgard::Fuzz::FuzzSmbReply(data, size, [](QByteArrayView body) {
        const auto reply = Smb2Session::ParseNegotiateReply(body);
        (void)reply;
    });
}
