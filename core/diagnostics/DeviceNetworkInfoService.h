#pragma once

#include "core/diagnostics/IDeviceNetworkInfoService.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QStringList>

namespace Tollgard::Core::Diagnostics {

class DeviceNetworkInfoService : public IDeviceNetworkInfoService {
public:
    static inline const QString WiFiKind = QStringLiteral("Wi-Fi");
    static inline const QString CellularKind = QStringLiteral("Cellular");
    static inline const QString WiredKind = QStringLiteral("Wired");
    static inline const QString OtherKind = QStringLiteral("Other");

    // The same name prefixes the dynamic-DNS updater chooses interfaces by.
    static const QStringList& WiFiNamePrefixes();
    static const QStringList& CellularNamePrefixes();

    struct Settings {
        // Where systemd-resolved is asked for name servers; the system bus
        // when absent.
        std::optional<QString> ResolvedBusAddress;
    };

    DeviceNetworkInfoService() = default;
    explicit DeviceNetworkInfoService(Settings settings) : m_settings(std::move(settings)) {}

    QCoro::Task<QList<LocalNetworkInterfaceInfo>> GetLocalInterfacesAsync() const override;

    // Name prefixes first (lower-cased), then the interface type.
    static QString ClassifyKind(const QString& name, QNetworkInterface::InterfaceType type);
    static std::optional<QString> PrefixLengthToMask(int prefixLength);

    // The readers of the system's files, given their text.
    // Default IPv4 gateways per interface name, in the table's order.
    static QList<QPair<QString, QHostAddress>> ParseDefaultGateways(const QByteArray& procNetRoute);
    // IPv4 name servers, in the file's order.
    static QList<QString> ParseResolvConf(const QByteArray& resolvConf);

private:
    Settings m_settings;
};

} // namespace Tollgard::Core::Diagnostics
