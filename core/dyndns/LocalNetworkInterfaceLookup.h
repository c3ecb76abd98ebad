#pragma once

#include "core/dyndns/NoIpUpdateResult.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Tollgard::Core::DynDns {

// What the lookup needs to know of one network interface.
struct NetworkInterfaceInfo {
    QString Name;
    bool IsUp = false;
    QList<QHostAddress> Addresses;

    bool operator==(const NetworkInterfaceInfo&) const = default;
};

// Finds the IPv4 address of a local interface of the Wi-Fi or cellular kind,
// told apart by Linux interface names, so that a request can leave through it.
class LocalNetworkInterfaceLookup {
public:
    LocalNetworkInterfaceLookup() = delete;

    // Lower-case name prefixes of each kind (the device information page
    // classifies interfaces with the same lists).
    static const QStringList& WiFiPrefixes();
    static const QStringList& CellularPrefixes();

    // The first IPv4 address of the first up interface of that kind, in the
    // system's order; none for Automatic or when no interface qualifies.
    // Blocks while the interfaces are enumerated.
    static std::optional<QHostAddress> FindLocalAddress(PreferredNetworkInterface kind);
    static std::optional<QHostAddress> FindLocalAddress(PreferredNetworkInterface kind,
                                                        const QList<NetworkInterfaceInfo>& interfaces);

    static QList<NetworkInterfaceInfo> CurrentInterfaces();
};

} // namespace Tollgard::Core::DynDns
