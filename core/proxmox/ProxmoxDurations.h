#pragma once

#include <chrono>
#include <cstdint>
#include <limits>

namespace Tollgard::Core::Proxmox {

// Whole seconds from a reply as a duration, saturated at the ends of the
// millisecond range so a bogus figure cannot overflow.
constexpr std::chrono::milliseconds SecondsToDuration(int64_t seconds)
{
    constexpr int64_t limit = std::numeric_limits<int64_t>::max() / 1000;
    if (seconds > limit) {
        return std::chrono::milliseconds::max();
    }
    if (seconds < -limit) {
        return std::chrono::milliseconds::min();
    }
    return std::chrono::milliseconds(seconds * 1000);
}

} // namespace Tollgard::Core::Proxmox
