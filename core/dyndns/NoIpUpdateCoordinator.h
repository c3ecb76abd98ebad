#pragma once

#include "core/dyndns/INoIpUpdateCoordinator.h"

namespace Tollgard::Core::DynDns {

// Until the dynamic-DNS updater exists, a coordinator that has nothing to
// update: the automatic check returns at once and a forced update reports
// that no account is configured.
class NoIpUpdateCoordinator final : public INoIpUpdateCoordinator {
public:
    QCoro::Task<> EnsureUpdatedAsync(Async::CancellationToken token) override;
    QCoro::Task<NoIpUpdateResult> ForceUpdateAsync(PreferredNetworkInterface networkInterface,
                                                   Async::CancellationToken token) override;
    bool AreBothInterfacesActive() override { return false; }
};

} // namespace Tollgard::Core::DynDns
