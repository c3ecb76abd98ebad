#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/FailureKind.h"
#include "core/common/UserText.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace Tollgard::Core::Network {

struct WakeOnLanResult {
    // The datagram was handed to the network stack.
    bool Success = false;
    std::optional<QString> ErrorMessage;
    // Why it failed; None on success. A cancel is Cancelled.
    FailureKind Kind = FailureKind::None;
    // A refusal in the application's own words (an address that is none),
    // for the page to show in the user's language; ErrorMessage then holds
    // its key.
    std::optional<UserText> Statement;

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
