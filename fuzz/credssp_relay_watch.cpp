// What the relay watches of a CredSSP exchange, on arbitrary bytes from both
// sides, cut at a point the input chooses: it never raises, whatever the
// bytes, and a refusal is only made once.
#include "core/rdp/CredSspRelayWatch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Tollgard::Core::Rdp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    // A confirm choosing CredSSP (or its extended form), then the rest split
    // into turns of the two sides.
    QByteArray confirm("\x03\x00\x00\x13\x0e\xd0\x00\x00\x12\x34\x00\x02\x1f\x08\x00\x02\x00\x00\x00", 19);
    confirm[15] = (data[0] & 1) != 0 ? 0x08 : 0x02;
    const size_t step = 1 + data[1] % 64;
    CredSspRelayWatch watch(confirm);
    bool server = false;
    for (size_t at = 2; at < size; at += step) {
        const QByteArray piece(reinterpret_cast<const char*>(data + at),
                               static_cast<qsizetype>(std::min(step, size - at)));
        server ? watch.FromServer(piece) : watch.FromClient(piece);
        server = !server;
    }
    const auto before = watch.Refusal();
    watch.ServerClosed();
    if (before && watch.Refusal() != before) {
        std::abort();
    }
    return 0;
}
