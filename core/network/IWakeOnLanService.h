#pragma once

#include "core/async/CancellationToken.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace Tollgard::Core::Network {

struct WakeOnLanResult {
    // The datagram was handed to the network stack.
    bool Success = false;
    std::optional<QString> ErrorMessage;

    bool operator==(const WakeOnLanResult&) const = default;
};

class IWakeOnLanService {
public:
    virtual ~IWakeOnLanService() = default;

    // One magic packet to the address and port. Every failure, the caller's
    // cancellation included, is a failed result.
    virtual QCoro::Task<WakeOnLanResult> SendMagicPacketAsync(QString macAddress, QString broadcastAddress, int port,
                                                              Async::CancellationToken cancellationToken) = 0;
    virtual bool IsValidMacAddress(const QString& macAddress) const = 0;
};

} // namespace Tollgard::Core::Network
