#pragma once

#include "core/common/Json.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/endpoints/SshTargetEndpoint.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <tuple>

namespace Tollgard::Core::Proxmox {

// SSH access to the Docker host inside a Proxmox guest; one per Proxmox
// endpoint and guest id.
struct GuestDockerConfig {
    QUuid Id;
    QUuid ProxmoxEndpointId;
    std::int32_t VmId = 0;
    // An address or host name, optionally with a port (22 when none).
    QString IpAddress;
    Endpoints::AuthMethod Method{};
    QUuid CredentialId;
    // Used only with the SSH-key method.
    std::optional<QString> Username;

    // A Linux SSH endpoint under this configuration's id (never the Proxmox
    // endpoint's), so the guest's host-key pin is kept apart from the node's.
    Endpoints::EndpointConfig ToEndpointConfig() const;

    bool operator==(const GuestDockerConfig&) const = default;
};

inline auto JsonFields(Json::Tag<GuestDockerConfig>)
{
    using C = GuestDockerConfig;
    return std::tuple_cat(std::tuple{Json::Required("Id", &C::Id), Json::Required("ProxmoxEndpointId", &C::ProxmoxEndpointId),
                                     Json::Required("VmId", &C::VmId)},
                          Endpoints::SshTargetJsonFields<C>());
}

} // namespace Tollgard::Core::Proxmox
