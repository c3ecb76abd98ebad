#pragma once

#include "core/proxmox/ProxmoxVeService.h"

#include <chrono>

namespace Tollgard::Core::Proxmox {

// How long the task of an action is followed and how often it is asked.
struct ProxmoxTaskWait {
    std::chrono::milliseconds Bound{std::chrono::minutes(3)};
    std::chrono::milliseconds Interval{std::chrono::seconds(1)};
};

// Follows the task with this UPID until the node reports it stopped, or the
// bound passes: a success whose status is still Running then. A status the
// node refuses for good (401, 403, 404: no right to read it, no such task)
// ends the wait at once with that failure; one that could not be read for a
// passing reason (no answer, a time-out, a 5xx) is asked again until the
// bound, and the last such failure is the result when no status came at all.
PollTask<ProxmoxTaskStatus> WaitForTaskAsync(IProxmoxVeService& service, Endpoints::EndpointConfig endpoint,
                                             QString upid, ProxmoxTaskWait wait, Async::CancellationToken token);

} // namespace Tollgard::Core::Proxmox
