#pragma once

#include "core/async/CancellationToken.h"
#include "core/dyndns/NoIpUpdateResult.h"
#include "core/ssh/ISshBeforeConnectHook.h"

#include <qcoro/qcorotask.h>

namespace Tollgard::Core::DynDns {

// Keeps the user's dynamic-DNS host name pointing at the device's public
// address. Every SSH connection awaits EnsureUpdatedAsync first: the
// coordinator is the SSH connector's before-connect hook.
class INoIpUpdateCoordinator : public Ssh::ISshBeforeConnectHook {
public:
    QCoro::Task<> BeforeConnectAsync(Async::CancellationToken token) final
    {
        return EnsureUpdatedAsync(std::move(token));
    }

    // The automatic check: does network work at most once every five minutes
    // and only for an enabled account.
    virtual QCoro::Task<> EnsureUpdatedAsync(Async::CancellationToken token) = 0;
    // The update the user asks for, optionally through a chosen interface.
    virtual QCoro::Task<NoIpUpdateResult> ForceUpdateAsync(PreferredNetworkInterface networkInterface,
                                                           Async::CancellationToken token) = 0;
    // Whether both a Wi-Fi and a cellular interface have an address.
    virtual bool AreBothInterfacesActive() = 0;
};

} // namespace Tollgard::Core::DynDns
