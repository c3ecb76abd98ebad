#include "core/esxi/EsxiGuestDockerConfig.h"

namespace Tollgard::Core::Esxi {

Endpoints::EndpointConfig EsxiGuestDockerConfig::ToEndpointConfig() const
{
    return Endpoints::SshTargetEndpointOf(*this, Endpoints::EndpointType::Ssh, QString::number(VmId));
}

} // namespace Tollgard::Core::Esxi
