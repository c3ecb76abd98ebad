#include "core/proxmox/ProxmoxTaskWait.h"

#include "core/async/Delay.h"

namespace Tollgard::Core::Proxmox {

namespace {

using Result = Monitoring::EndpointPollResult<ProxmoxTaskStatus>;

// A refusal that asking again would only repeat: the host's own (no right
// to read the task, no such task, a login it does not take; any other
// client error but a time-out or a rate limit) or one nothing sent could
// change (not a UPID, a changed certificate). A host that was not reached,
// did not answer in time or failed inside (5xx) may answer the next time.
bool RefusedForGood(const Result& status)
{
    if (const std::optional<int> http = status.HttpStatus) {
        return *http >= 400 && *http < 500 && *http != 408 && *http != 429;
    }
    if (status.Outcome) {
        return false;
    }
    switch (status.Outcome.error().Kind) {
    case FailureKind::LoginRefused:
    case FailureKind::IdentityChanged:
    case FailureKind::InvalidInput:
    case FailureKind::Declined:
    case FailureKind::AccessDenied:
    case FailureKind::NotFound:
        return true;
    default:
        return false;
    }
}

} // namespace

PollTask<ProxmoxTaskStatus> WaitForTaskAsync(IProxmoxVeService& service, Endpoints::EndpointConfig endpoint,
                                             QString upid, ProxmoxTaskWait wait, Async::CancellationToken token)
{
    const auto deadline = std::chrono::steady_clock::now() + wait.Bound;
    std::optional<Result> last;
    // A login ticket the node stopped taking (restarted, key rotated) was
    // dropped with its 401, and the next read logs in afresh: once.
    bool loggedInAfresh = endpoint.Auth.Method != Endpoints::AuthMethod::Identity;
    while (true) {
        Result status = co_await service.GetTaskStatusAsync(endpoint, upid, token);
        const bool read = status.State == Monitoring::ConnectivityState::Reachable;
        if (read && !status.Data.Running) {
            co_return status;
        }
        if (!read && status.HttpStatus == 401 && !loggedInAfresh) {
            loggedInAfresh = true;
        } else if (!read && RefusedForGood(status)) {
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
