// MAC addresses as users type them for Wake-on-LAN.
#include "core/common/Errors.h"
#include "core/network/WakeOnLanService.h"

#include <cstddef>
#include <cstdint>

using Tollgard::Core::FormatError;
using Tollgard::Core::Network::WakeOnLanService;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const QByteArray mac = WakeOnLanService::ParseMacAddress(text);
        if (mac.size() != 6 || WakeOnLanService::BuildMagicPacket(mac).size() != 102) {
            __builtin_trap();
        }
    } catch (const FormatError&) {
    }
    return 0;
}
