// Addresses as users type them for endpoints and tools.
#include "core/common/Errors.h"
#include "core/ssh/SshUrlParser.h"

#include <cstddef>
#include <cstdint>

using Tollgard::Core::Ssh::SshUrlParser;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const auto parsed = SshUrlParser::ParseHostPort(text, 22);
        if (parsed.Port < 1 || parsed.Port > 65535) {
            __builtin_trap();
        }
        // A host and port written back out parse to the same pair, unless the
        // host itself holds characters that have a meaning in an address.
        if (!parsed.Host.contains(QLatin1Char('/')) && !parsed.Host.contains(QLatin1Char('[')) &&
            !parsed.Host.contains(QLatin1Char(']')) && parsed.Host.trimmed() == parsed.Host && !parsed.Host.isEmpty()) {
            const auto again = SshUrlParser::ParseHostPort(SshUrlParser::FormatHostPort(parsed.Host, parsed.Port), 1);
            if (!(again.Host == parsed.Host && again.Port == parsed.Port)) {
                __builtin_trap();
            }
        }
    } catch (const Tollgard::Core::FormatError&) {
    }
    return 0;
}
