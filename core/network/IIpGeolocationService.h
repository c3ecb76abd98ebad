#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/Result.h"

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

// What a lookup found: the location, or why there is none, as the last
// provider asked failed (or the address itself: HostNotFound for a name
// that does not resolve, InvalidInput for one that is not public), with the
// reason by key where there is one of the application's own (the
// provider's HTTP status).
using IpGeolocationLookup = Result<IpGeolocationInfo>;

class IIpGeolocationService {
public:
    virtual ~IIpGeolocationService() = default;

    // A null, empty or blank ip asks for the device's own public address;
    // otherwise ip is an address or a host name, and only a public address
    // (a name's, once resolved) is sent to a provider: a private, local or
    // unresolvable host gives none without any request.
    // Gives no location, with the reason, when neither provider answers;
    // never raises, not even for the caller's cancellation (Cancelled).
    virtual QCoro::Task<IpGeolocationLookup> GetLocationAsync(QString ip,
                                                              Async::CancellationToken cancellationToken) = 0;
};

} // namespace Tollgard::Core::Network
