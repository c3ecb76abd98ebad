// Reply bodies of the two public geolocation services.
#include "core/common/Errors.h"
#include "core/network/IpGeolocationService.h"

#include <cstddef>
#include <cstdint>

using Tollgard::Core::FormatError;
using Tollgard::Core::Network::IpGeolocationService;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        IpGeolocationService::ReadPrimaryReply(body);
    } catch (const FormatError&) {
    }
    try {
        IpGeolocationService::ReadFallbackReply(body);
    } catch (const FormatError&) {
    }
    return 0;
}
