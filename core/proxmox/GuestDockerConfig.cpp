#include "core/proxmox/GuestDockerConfig.h"

namespace Tollgard::Core::Proxmox {

Endpoints::EndpointConfig GuestDockerConfig::ToEndpointConfig() const
{
    return Endpoints::SshTargetEndpointOf(*this, Endpoints::EndpointType::Ssh, QString::number(VmId));
}

} // namespace Tollgard::Core::Proxmox
