#pragma once

#include <QHostAddress>

namespace Tollgard::Core::Network {

// True for an address that is routed on the public internet: false for the
// unspecified, loopback, private (RFC 1918, unique local), shared (RFC 6598),
// link-local, site-local, multicast, broadcast and reserved ranges. An IPv4
// address written in IPv6 form is judged as the IPv4 address it holds.
bool IsPublicAddress(const QHostAddress& address);

} // namespace Tollgard::Core::Network
