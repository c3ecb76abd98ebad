#include "core/network/WakeOnLanTargetCheck.h"

#include "core/common/ControlCharacters.h"
#include "core/common/Errors.h"
#include "core/network/WakeOnLanService.h"

#include <QHostAddress>

namespace Tollgard::Core::Network {

std::optional<WakeOnLanField> FieldNotAccepted(const WakeOnLanTarget& target)
{
    if (target.Name.trimmed().isEmpty() || ControlCharacters::In(target.Name)) {
        return WakeOnLanField::Name;
    }
    try {
        WakeOnLanService::ParseMacAddress(target.MacAddress);
    } catch (const FormatError&) {
        return WakeOnLanField::MacAddress;
    }
    // The address as the send reads it, and nothing around it.
    QHostAddress broadcast;
    if (ControlCharacters::In(target.BroadcastAddress) || !broadcast.setAddress(target.BroadcastAddress)) {
        return WakeOnLanField::BroadcastAddress;
    }
    if (target.Port < 1 || target.Port > 65535) {
        return WakeOnLanField::Port;
    }
    return std::nullopt;
}

} // namespace Tollgard::Core::Network
