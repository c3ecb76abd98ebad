#pragma once

#include "core/network/WakeOnLanTarget.h"

#include <optional>

namespace Tollgard::Core::Network {

// A saved target's fields, in the order the page shows them.
enum class WakeOnLanField { Name, MacAddress, BroadcastAddress, Port };

// The first field of a target that the Wake-on-LAN page would not have
// saved: a blank name or one with a control character, a MAC address
// ParseMacAddress refuses, a broadcast address that is no IP address (the
// send refuses it), a port outside 1 to 65535. The page, the backup import
// and the cloud merge hold targets to it.
std::optional<WakeOnLanField> FieldNotAccepted(const WakeOnLanTarget& target);

} // namespace Tollgard::Core::Network
