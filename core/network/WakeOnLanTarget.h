#pragma once

#include "core/common/Json.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <tuple>

namespace Tollgard::Core::Network {

// A saved Wake-on-LAN target; the addresses are kept as the user entered them.
struct WakeOnLanTarget {
    QUuid Id;
    QString Name;
    QString MacAddress;
    QString BroadcastAddress;
    std::int32_t Port = 0;

    bool operator==(const WakeOnLanTarget&) const = default;
};

inline auto JsonFields(Json::Tag<WakeOnLanTarget>)
{
    using T = WakeOnLanTarget;
    return std::tuple{Json::Required("Id", &T::Id), Json::Required("Name", &T::Name),
                      Json::Required("MacAddress", &T::MacAddress),
                      Json::Required("BroadcastAddress", &T::BroadcastAddress), Json::Required("Port", &T::Port)};
}

} // namespace Tollgard::Core::Network
