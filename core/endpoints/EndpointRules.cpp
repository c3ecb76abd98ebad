#include "core/endpoints/EndpointRules.h"

namespace Tollgard::Core::Endpoints {

bool IsKnownType(EndpointType type)
{
    switch (type) {
    case EndpointType::ProxmoxVe:
    case EndpointType::Pbs:
    case EndpointType::Ssh:
    case EndpointType::WindowsSsh:
    case EndpointType::Esxi:
    case EndpointType::WindowsRdp:
        return true;
    }
    return false;
}

bool IsKnownMethod(AuthMethod method)
{
    switch (method) {
    case AuthMethod::None:
    case AuthMethod::ApiKey:
    case AuthMethod::Identity:
    case AuthMethod::SshKey:
        return true;
    }
    return false;
}

bool IsRefreshInRange(std::int32_t seconds)
{
    return seconds >= MinimumRefreshSeconds && seconds <= MaximumRefreshSeconds;
}

bool IsRefreshChoice(std::int32_t seconds) { return IsRefreshInRange(seconds) && seconds % RefreshStepSeconds == 0; }

} // namespace Tollgard::Core::Endpoints
