#include "core/dyndns/NoIpUpdateCoordinator.h"

namespace Tollgard::Core::DynDns {

QCoro::Task<> NoIpUpdateCoordinator::EnsureUpdatedAsync(Async::CancellationToken token)
{
    token.ThrowIfCancellationRequested();
    co_return;
}

QCoro::Task<NoIpUpdateResult> NoIpUpdateCoordinator::ForceUpdateAsync(PreferredNetworkInterface,
                                                                      Async::CancellationToken token)
{
    token.ThrowIfCancellationRequested();
    co_return NoIpUpdateResult::Fail(QStringLiteral("No dynamic-DNS account is configured."));
}

} // namespace Tollgard::Core::DynDns
