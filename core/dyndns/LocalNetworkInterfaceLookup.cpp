#include "core/dyndns/LocalNetworkInterfaceLookup.h"

#include <QNetworkInterface>

namespace Tollgard::Core::DynDns {

const QStringList& LocalNetworkInterfaceLookup::WiFiPrefixes()
{
    // wl: systemd's names (wlp2s0, wlo1, wlx<mac>) and wlan0; the rest are
    // older drivers' names.
    static const QStringList prefixes = {QStringLiteral("wl"), QStringLiteral("wifi"), QStringLiteral("ath"),
                                         QStringLiteral("ra")};
    return prefixes;
}

const QStringList& LocalNetworkInterfaceLookup::CellularPrefixes()
{
    // ww: systemd's WWAN names (wwan0, wwp0s20f0u6); rmnet: Qualcomm modems;
    // ppp: dial-up modems; usb: phones tethered over USB; cdc: CDC modems.
    static const QStringList prefixes = {QStringLiteral("ww"), QStringLiteral("rmnet"), QStringLiteral("ppp"),
                                         QStringLiteral("usb"), QStringLiteral("cdc")};
    return prefixes;
}

std::optional<QHostAddress> LocalNetworkInterfaceLookup::FindLocalAddress(PreferredNetworkInterface kind)
{
    if (kind != PreferredNetworkInterface::WiFi && kind != PreferredNetworkInterface::Cellular) {
        return std::nullopt;
    }
    return FindLocalAddress(kind, CurrentInterfaces());
}

std::optional<QHostAddress> LocalNetworkInterfaceLookup::FindLocalAddress(PreferredNetworkInterface kind,
                                                                          const QList<NetworkInterfaceInfo>& interfaces)
{
    const QStringList* prefixes = nullptr;
    switch (kind) {
    case PreferredNetworkInterface::WiFi:
        prefixes = &WiFiPrefixes();
        break;
    case PreferredNetworkInterface::Cellular:
        prefixes = &CellularPrefixes();
        break;
    default:
        return std::nullopt;
    }
    for (const NetworkInterfaceInfo& candidate : interfaces) {
        if (!candidate.IsUp) {
            continue;
        }
        const QString name = candidate.Name.toLower();
        const bool matches = std::any_of(prefixes->begin(), prefixes->end(),
                                         [&name](const QString& prefix) { return name.startsWith(prefix); });
        if (!matches) {
            continue;
        }
        for (const QHostAddress& address : candidate.Addresses) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                return address;
            }
        }
    }
    return std::nullopt;
}

QList<NetworkInterfaceInfo> LocalNetworkInterfaceLookup::CurrentInterfaces()
{
    QList<NetworkInterfaceInfo> result;
    for (const QNetworkInterface& candidate : QNetworkInterface::allInterfaces()) {
        const auto flags = candidate.flags();
        NetworkInterfaceInfo info{candidate.name(),
                                  flags.testFlag(QNetworkInterface::IsUp) &&
                                      flags.testFlag(QNetworkInterface::IsRunning),
                                  {}};
        for (const QNetworkAddressEntry& entry : candidate.addressEntries()) {
            info.Addresses.append(entry.ip());
        }
        result.append(info);
    }
    return result;
}

} // namespace Tollgard::Core::DynDns
