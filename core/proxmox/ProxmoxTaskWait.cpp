#include "core/proxmox/ProxmoxTaskWait.h"

#include "core/async/Delay.h"

namespace Tollgard::Core::Proxmox {

PollTask<ProxmoxTaskStatus> WaitForTaskAsync(IProxmoxVeService& service, Endpoints::EndpointConfig endpoint,
                                             QString upid, ProxmoxTaskWait wait, Async::CancellationToken token)
{
    using Result = Monitoring::EndpointPollResult<ProxmoxTaskStatus>;
    const auto deadline = std::chrono::steady_clock::now() + wait.Bound;
    std::optional<Result> last;
    while (true) {
        Result status = co_await service.GetTaskStatusAsync(endpoint, upid, token);
        const bool read = status.State == Monitoring::ConnectivityState::Reachable;
        if (read && !status.Data.Running) {
            co_return status;
        }
        if (read || !last || last->State != Monitoring::ConnectivityState::Reachable) {
            last = std::move(status);
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero()) {
            break;
        }
        co_await Async::Delay(std::min(wait.Interval, left), token);
    }
    co_return std::move(*last);
}

} // namespace Tollgard::Core::Proxmox
