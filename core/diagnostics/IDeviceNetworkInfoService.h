#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Diagnostics {

// One active interface with its first IPv4 address.
struct LocalNetworkInterfaceInfo {
    QString Name;
    // One of the four kind texts of DeviceNetworkInfoService.
    QString Kind;
    QString IPv4Address;
    // Only when it lies in 1..32; the mask is present exactly when it is.
    std::optional<std::int32_t> PrefixLength;
    std::optional<QString> SubnetMask;
    std::optional<QString> Gateway;
    // IPv4 only, in the system's order; empty when none or unreadable.
    QList<QString> DnsServers;

    bool operator==(const LocalNetworkInterfaceInfo&) const = default;
};

class IDeviceNetworkInfoService {
public:
    virtual ~IDeviceNetworkInfoService() = default;

    // Up, non-loopback interfaces with an IPv4 address, in the system's
    // order. Never fails. The interfaces and routes are read on the calling
    // thread at once; the name servers come from systemd-resolved over
    // D-Bus without blocking that thread.
    virtual QCoro::Task<QList<LocalNetworkInterfaceInfo>> GetLocalInterfacesAsync() const = 0;
};

} // namespace Tollgard::Core::Diagnostics
