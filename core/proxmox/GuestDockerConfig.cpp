#include "core/proxmox/GuestDockerConfig.h"

#include "core/endpoints/SshTargetEndpoint.h"

namespace Tollgard::Core::Proxmox {

Endpoints::EndpointConfig GuestDockerConfig::ToEndpointConfig() const
{
    return Endpoints::MakeSshTargetEndpoint(Id, Endpoints::EndpointType::Ssh,
                                            Endpoints::GuestDisplayName(QString::number(VmId)), IpAddress,
                                            Method, CredentialId, Username);
}

} // namespace Tollgard::Core::Proxmox
