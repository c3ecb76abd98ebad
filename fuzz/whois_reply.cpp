// Replies of whois servers: the referral line is looked for in any text.
#include "core/diagnostics/WhoisService.h"

#include <cstddef>
#include <cstdint>

using Tollgard::Core::Diagnostics::WhoisService;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString reply = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto server = WhoisService::ParseReferServer(reply)) {
        if (server->isEmpty() || server->trimmed() != *server) {
            __builtin_trap();
        }
    }
    return 0;
}
