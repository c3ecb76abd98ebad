#pragma once

#include "core/async/CancellationToken.h"
#include "core/dyndns/NoIpCredentials.h"
#include "core/dyndns/NoIpUpdateResult.h"

#include <qcoro/qcorotask.h>

namespace Tollgard::Core::DynDns {

class INoIpUpdateService {
public:
    virtual ~INoIpUpdateService() = default;
    // Sends one update for the account's host name through the chosen kind of
    // interface. Network failures, HTTP errors, refusals by the provider,
    // time-outs and cancellation are failed results.
    virtual QCoro::Task<NoIpUpdateResult> UpdateAsync(NoIpCredentials account, PreferredNetworkInterface kind,
                                                      Async::CancellationToken token) = 0;
};

} // namespace Tollgard::Core::DynDns
