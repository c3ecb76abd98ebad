#include "core/docker/GuestDockerConfig.h"

namespace Tollgard::Core::Docker {

Endpoints::EndpointConfig GuestDockerConfig::ToEndpointConfig() const
{
    return Endpoints::SshTargetEndpointOf(*this, Endpoints::EndpointType::Ssh, QString::number(VmId));
}

} // namespace Tollgard::Core::Docker
