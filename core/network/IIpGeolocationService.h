#pragma once

#include "core/async/CancellationToken.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace Tollgard::Core::Network {

// Where an address is. Every member but CountryCode is text, empty when the
// provider did not say.
struct IpGeolocationInfo {
    QString IpAddress;
    QString City;
    QString Region;
    QString Country;
    std::optional<QString> CountryCode;
    QString Organization;

    bool operator==(const IpGeolocationInfo&) const = default;
};

class IIpGeolocationService {
public:
    virtual ~IIpGeolocationService() = default;

    // A null, empty or blank ip asks for the device's own public address;
    // otherwise ip is an address or a host name, and only a public address
    // (a name's, once resolved) is sent to a provider: a private, local or
    // unresolvable host gives none without any request.
    // Gives none when neither provider answers; never raises, not even for
    // the caller's cancellation.
    virtual QCoro::Task<std::optional<IpGeolocationInfo>> GetLocationAsync(
        QString ip, Async::CancellationToken cancellationToken) = 0;
};

} // namespace Tollgard::Core::Network
