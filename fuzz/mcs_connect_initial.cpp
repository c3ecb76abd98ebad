// The web client's first message after the start-up on the Hyper-V path, on
// arbitrary bytes: the patcher never raises, keeps the length, and changes at
// most the six bytes of the two fields it rewrites.
#include "core/rdp/RdpPreconnection.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Tollgard::Core::Rdp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray message(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray patched = McsConnectInitialPatcher::StripClientNetworkChannels(message);
    if (patched.size() != message.size()) {
        std::abort();
    }
    int differing = 0;
    for (qsizetype i = 0; i < message.size(); ++i) {
        differing += message[i] != patched[i] ? 1 : 0;
    }
    if (differing > 6) {
        std::abort();
    }
    return 0;
}
