#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/Result.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace Tollgard::Core::Network {

class IWakeOnLanService {
public:
    virtual ~IWakeOnLanService() = default;

    // One magic packet to the address and port; a success once the datagram
    // was handed to the network stack. Every failure, the caller's
    // cancellation included (Cancelled), is a failed result; a refusal in the
    // application's own words (an address that is none) is InvalidInput with
    // its statement.
    virtual QCoro::Task<Result<>> SendMagicPacketAsync(QString macAddress, QString broadcastAddress, int port,
                                                       Async::CancellationToken cancellationToken) = 0;
    virtual bool IsValidMacAddress(const QString& macAddress) const = 0;
};

} // namespace Tollgard::Core::Network
