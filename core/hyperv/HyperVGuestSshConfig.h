#pragma once

#include "core/common/Json.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/endpoints/SshTargetEndpoint.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <tuple>

namespace Tollgard::Core::HyperV {

// SSH access to a Windows guest of a Hyper-V host; one per host endpoint and
// VM name (compared case-sensitively).
struct HyperVGuestSshConfig {
    QUuid Id;
    QUuid HyperVEndpointId;
    QString VmName;
    // An address or host name, optionally with a port.
    QString IpAddress;
    Endpoints::AuthMethod Method = Endpoints::AuthMethod::None;
    QUuid CredentialId;
    // Used only with the SSH-key method.
    std::optional<QString> Username;

    // A Windows SSH endpoint under this configuration's id, so the guest's
    // host-key pin is kept apart from the Hyper-V host's.
    Endpoints::EndpointConfig ToEndpointConfig() const;

    bool operator==(const HyperVGuestSshConfig&) const = default;
};

inline auto JsonFields(Json::Tag<HyperVGuestSshConfig>)
{
    using C = HyperVGuestSshConfig;
    return std::tuple_cat(std::tuple{Json::Required("Id", &C::Id),
                                     Json::Required("HyperVEndpointId", &C::HyperVEndpointId),
                                     Json::Required("VmName", &C::VmName)},
                          Endpoints::SshTargetJsonFields<C>());
}

} // namespace Tollgard::Core::HyperV
