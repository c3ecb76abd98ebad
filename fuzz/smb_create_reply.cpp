// The CREATE reply reader on arbitrary messages: a file id is always 16 bytes.
#include "SmbReply.h"

using namespace Tollgard::Core::Smb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return Tollgard::Fuzz::FuzzSmbReply(data, size, [](QByteArrayView body) {
        if (Smb2Session::ParseCreateReply(body).FileId.size() != 16)
            std::abort();
    });
}
