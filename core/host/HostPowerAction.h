#pragma once

#include <cstdint>

namespace Tollgard::Core::Host {

// What a host power action does; every value but Restart shuts down.
enum class HostPowerAction : std::int32_t {
    Restart = 0,
    Shutdown = 1,
};

} // namespace Tollgard::Core::Host
