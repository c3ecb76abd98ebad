#pragma once

#include <QUuid>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Tls {

// The id under which the certificate of an endpoint's RDP server is pinned in
// the certificate trust store. Without a port override it is the endpoint id
// itself, so the endpoint editor's pin and the RDP console's pin are one. A
// console opened on another port of the same host (a Hyper-V VM console)
// keeps its own pin: the last two bytes of the id are XORed with the port's
// low and high byte.
QUuid RdpTrustKey(QUuid endpointId, std::optional<std::int32_t> portOverride = std::nullopt);

} // namespace Tollgard::Core::Tls
