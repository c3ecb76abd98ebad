#pragma once

#include "core/common/Json.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/endpoints/SshTargetEndpoint.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

namespace Tollgard::Core::Docker {

// SSH access to the Docker host inside a virtual machine of a Proxmox or an
// ESXi host; one per host endpoint and VM id.
struct GuestDockerConfig {
    QUuid Id;
    // The Proxmox or ESXi endpoint that runs the virtual machine.
    QUuid HostEndpointId;
    std::int32_t VmId = 0;
    // An address or host name, optionally with a port (22 when none).
    QString IpAddress;
    Endpoints::AuthMethod Method{};
    QUuid CredentialId;
    // Used only with the SSH-key method.
    std::optional<QString> Username;

    // A Linux SSH endpoint under this configuration's id (never the host
    // endpoint's), so the guest's host-key pin is kept apart from the host's.
    Endpoints::EndpointConfig ToEndpointConfig() const;

    bool operator==(const GuestDockerConfig&) const = default;
};

// The kind of host that runs the guest. Each kind keeps its own stored list,
// whose JSON names the host member after the kind ("ProxmoxEndpointId",
// "EsxiEndpointId"), as those lists have always been written.
enum class GuestHost : std::int32_t { Proxmox, Esxi };

// The record as a host kind's list stores it.
template<GuestHost Host>
struct StoredGuestDockerConfig : GuestDockerConfig {};

template<GuestHost Host>
auto JsonFields(Json::Tag<StoredGuestDockerConfig<Host>>)
{
    using C = StoredGuestDockerConfig<Host>;
    constexpr std::string_view hostMember = Host == GuestHost::Proxmox ? "ProxmoxEndpointId" : "EsxiEndpointId";
    return std::tuple_cat(std::tuple{Json::Required<C, QUuid>("Id", &C::Id),
                                     Json::Required<C, QUuid>(hostMember, &C::HostEndpointId),
                                     Json::Required<C, std::int32_t>("VmId", &C::VmId)},
                          Endpoints::SshTargetJsonFields<C>());
}

} // namespace Tollgard::Core::Docker
