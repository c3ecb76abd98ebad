#pragma once

#include "core/endpoints/EndpointConfig.h"

#include <cstdint>

namespace Tollgard::Core::Endpoints {

// What an endpoint may be: the kinds and sign-in methods this application
// knows, and the refresh intervals its detail page offers. The backup import
// and the cloud merge take no endpoint outside them.

// One of the named kinds, one of the named methods.
bool IsKnownType(EndpointType type);
bool IsKnownMethod(AuthMethod method);

// The detail page's stepper: 5 to 30 seconds in steps of 5. A stored
// interval inside the range but off the steps shows as the default.
inline constexpr std::int32_t MinimumRefreshSeconds = 5;
inline constexpr std::int32_t MaximumRefreshSeconds = 30;
inline constexpr std::int32_t RefreshStepSeconds = 5;
bool IsRefreshInRange(std::int32_t seconds);
bool IsRefreshChoice(std::int32_t seconds);

} // namespace Tollgard::Core::Endpoints
