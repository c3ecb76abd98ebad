// The RDCleanPath request reader on arbitrary bytes (the web client's first
// message): it either raises FormatError or DerContentError, or returns a
// request whose fields lie inside the input; a response built from it reads
// back the same.
#include "core/common/Errors.h"
#include "core/rdp/Der.h"
#include "core/rdp/RdpCleanPathCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Rdp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    RdCleanPathRequest request;
    try {
        request = RdpCleanPathCodec::ParseRequest(bytes);
    } catch (const FormatError&) {
        return 0;
    } catch (const DerContentError&) {
        return 0;
    }
    if (request.X224ConnectionRequest.size() > bytes.size() || request.Destination.toUtf8().size() > bytes.size()) {
        std::abort();
    }
    const QByteArray response =
        RdpCleanPathCodec::BuildResponse(request.X224ConnectionRequest, {bytes}, request.Destination);
    DerReader outer(response);
    DerReader fields = outer.ReadSequence();
    fields.ReadEncodedValue();
    DerReader x224 = fields.ReadSequence(DerTag::Context(6));
    if (x224.ReadOctetString() != request.X224ConnectionRequest) {
        std::abort();
    }
    return 0;
}
