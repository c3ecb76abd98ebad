#pragma once

// Shared by the SMB2 reply fuzz targets: the input is one received SMB2
// message; a header that does not parse is an SmbProtocolException like any
// other malformed reply, and nothing else may escape.
#include "core/smb/Smb2Session.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace Tollgard::Fuzz {

template<typename ReadBody>
int FuzzSmbReply(const uint8_t* data, size_t size, ReadBody readBody)
{
    using namespace Tollgard::Core::Smb;
    const QByteArray message(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const Smb2Response response = Smb2Session::ParseResponse(message);
        if (response.Body.size() != message.size() - 64)
            std::abort();
        readBody(response.Body);
    } catch (const SmbProtocolException&) {
    }
    return 0;
}

} // namespace Tollgard::Fuzz
