#pragma once

#include "core/common/Json.h"

#include <QString>

#include <tuple>

namespace Tollgard::Core::DynDns {

// The No-IP dynamic-DNS account.
struct NoIpCredentials {
    QString Username;
    QString Password;
    QString Hostname;
    // Whether the automatic check before SSH connections runs for it.
    bool Enabled = true;

    bool operator==(const NoIpCredentials&) const = default;
};

inline auto JsonFields(Json::Tag<NoIpCredentials>)
{
    using C = NoIpCredentials;
    return std::tuple{Json::Required("Username", &C::Username), Json::Required("Password", &C::Password),
                      Json::Required("Hostname", &C::Hostname), Json::Optional("Enabled", &C::Enabled)};
}

} // namespace Tollgard::Core::DynDns
