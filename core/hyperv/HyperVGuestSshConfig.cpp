#include "core/hyperv/HyperVGuestSshConfig.h"

namespace Tollgard::Core::HyperV {

Endpoints::EndpointConfig HyperVGuestSshConfig::ToEndpointConfig() const
{
    return Endpoints::SshTargetEndpointOf(*this, Endpoints::EndpointType::WindowsSsh, VmName);
}

} // namespace Tollgard::Core::HyperV
