#include "core/esxi/EsxiGuestDockerConfig.h"

#include "core/endpoints/SshTargetEndpoint.h"

namespace Tollgard::Core::Esxi {

Endpoints::EndpointConfig EsxiGuestDockerConfig::ToEndpointConfig() const
{
    return Endpoints::MakeSshTargetEndpoint(Id, Endpoints::EndpointType::Ssh,
                                            Endpoints::GuestDisplayName(QString::number(VmId)), IpAddress,
                                            Method, CredentialId, Username);
}

} // namespace Tollgard::Core::Esxi
