// A server's TSRequest on arbitrary bytes: read off a stream (the length is
// capped before anything is allocated) and then parsed. Parsing raises only
// DerContentError; what it returns lies inside the input.
#include "core/rdp/CredSspCodec.h"
#include "core/rdp/Der.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Tollgard::Core::Rdp;
using CredSsp::CredSspCodec;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CredSspCodec::TsRequest request;
    try {
        request = CredSspCodec::ParseResponse(bytes);
    } catch (const DerContentError&) {
        return 0;
    }
    for (const auto& field : {request.NegoToken, request.AuthInfo, request.PubKeyAuth}) {
        if (field && field->size() > bytes.size()) {
            std::abort();
        }
    }
    if (request.ClientNonce) {
        std::abort();
    }
    return 0;
}
