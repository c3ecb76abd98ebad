#include "core/tls/RdpTrustKey.h"

namespace Tollgard::Core::Tls {

QUuid RdpTrustKey(QUuid endpointId, std::optional<std::int32_t> portOverride)
{
    if (!portOverride) {
        return endpointId;
    }
    QByteArray bytes = endpointId.toRfc4122();
    const auto port = static_cast<std::uint32_t>(*portOverride);
    bytes[14] = static_cast<char>(static_cast<std::uint8_t>(bytes[14]) ^ (port & 0xFFu));
    bytes[15] = static_cast<char>(static_cast<std::uint8_t>(bytes[15]) ^ ((port >> 8) & 0xFFu));
    return QUuid::fromRfc4122(bytes);
}

} // namespace Tollgard::Core::Tls
