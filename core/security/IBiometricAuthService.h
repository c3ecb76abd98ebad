#pragma once

#include "core/async/CancellationToken.h"

#include <qcoro/qcorotask.h>

#include <QString>

namespace Tollgard::Core::Security {

// Device-owner authentication for the application lock. On the desktop the
// device owner proves themselves with their own account password, which the
// lock page asks for and hands over here.
class IBiometricAuthService {
public:
    virtual ~IBiometricAuthService() = default;

    // Whether the device owner can be authenticated now. Never raises.
    virtual QCoro::Task<bool> IsAvailableAsync() = 0;
    // One authentication attempt; true only when the owner authenticated. A
    // refused, empty or unverifiable password gives false; never raises.
    virtual QCoro::Task<bool> AuthenticateAsync(QString reason, QString password, Async::CancellationToken token) = 0;
};

} // namespace Tollgard::Core::Security
