// The READ reply reader on arbitrary messages: the data view lies inside the body.
#include "SmbReply.h"

using namespace Tollgard::Core::Smb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return Tollgard::Fuzz::FuzzSmbReply(data, size, [](QByteArrayView body) {
        const QByteArrayView piece = Smb2Session::ParseReadReply(body);
        if (!piece.isEmpty() && (piece.data() < body.data() || piece.data() + piece.size() > body.data() + body.size()))
            std::abort();
    });
}
