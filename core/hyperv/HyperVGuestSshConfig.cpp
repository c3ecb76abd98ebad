#include "core/hyperv/HyperVGuestSshConfig.h"

#include "core/endpoints/SshTargetEndpoint.h"

namespace Tollgard::Core::HyperV {

Endpoints::EndpointConfig HyperVGuestSshConfig::ToEndpointConfig() const
{
    return Endpoints::MakeSshTargetEndpoint(Id, Endpoints::EndpointType::WindowsSsh,
                                            Endpoints::GuestDisplayName(VmName), IpAddress, Method,
                                            CredentialId, Username);
}

} // namespace Tollgard::Core::HyperV
