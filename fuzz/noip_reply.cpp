// The No-IP reply reader on arbitrary text: every reply becomes a result, a
// success carries only the address text the reply ends with.
#include "core/dyndns/NoIpUpdateService.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Tollgard::Core::DynDns;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString reply =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).trimmed();
    const NoIpUpdateResult result = NoIpUpdateService::ParseResponse(reply);
    if ((result ? result->Message : result.error().Message).isEmpty()) {
        std::abort();
    }
    if (result && result->ResolvedIp && !reply.endsWith(*result->ResolvedIp)) {
        std::abort();
    }
    return 0;
}
