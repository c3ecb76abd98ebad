// Packets a raw ICMP socket hands over: anything on the wire may arrive.
#include "core/diagnostics/IcmpEcho.h"

#include <cstddef>
#include <cstdint>

using namespace Tollgard::Core::Diagnostics;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    // The first byte picks the family; the request is fixed so that the
    // fuzzer can learn to match it.
    const bool v6 = data[0] & 1;
    const IcmpEchoRequestKey key{v6, 0x1234, 0x0042,
                                 QHostAddress(v6 ? QStringLiteral("fd00::2") : QStringLiteral("10.0.0.2"))};
    const QByteArray packet(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const QHostAddress from(v6 ? QStringLiteral("fd00::2") : QStringLiteral("10.0.0.2"));
    if (const auto reply = ReadRawIcmpPacket(key, packet, from)) {
        if (reply->Status < 0 || reply->RoundtripMs != 0) {
            __builtin_trap();
        }
        // Every status has a name or its number.
        if (IcmpStatusName(reply->Status).isEmpty()) {
            __builtin_trap();
        }
    }
    return 0;
}
