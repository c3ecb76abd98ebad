// Messages a console page's web client sends: whatever the page content
// posts, reading never crashes, and a message read as Data decodes or is
// refused cleanly.
#include "core/console/ConsoleBridge.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace Bridge = Tollgard::Core::Console::ConsoleBridge;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto message = Bridge::Read(text)) {
        if (message->Type == Bridge::MessageType::Data) {
            [[maybe_unused]] const auto bytes = Bridge::DecodeBytes(message->Payload);
        }
    }
    [[maybe_unused]] const auto frame =
        Bridge::DataFrame(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
