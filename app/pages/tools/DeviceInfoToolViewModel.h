#pragma once

#include "app/framework/PageViewModel.h"
#include "app/pages/parts/rows/RowListModel.h"
#include "core/diagnostics/IDeviceNetworkInfoService.h"
#include "core/network/IIpGeolocationService.h"

namespace Tollgard::App::Pages {

// What this device looks like on the network: a card per active interface
// with an IPv4 address, and the public address with its location as an
// outside service sees it. Both are read again each time the page shows and
// on refresh. Of overlapping reads only the newest one lands: a slow lookup
// that a refresh overtook is dropped, so the address shown is always the
// latest one asked for.
class DeviceInfoToolViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened from the tools tab")
    Q_PROPERTY(RowListModel* interfaces READ Interfaces CONSTANT)
    Q_PROPERTY(bool noInterfaces READ NoInterfaces NOTIFY noInterfacesChanged)
    Q_PROPERTY(bool lookingUp READ LookingUp NOTIFY lookingUpChanged)
    Q_PROPERTY(bool publicAddressFound READ PublicAddressFound NOTIFY publicAddressFoundChanged)
    Q_PROPERTY(QString publicAddress READ PublicAddress NOTIFY publicAddressChanged)
    Q_PROPERTY(QString location READ Location NOTIFY locationChanged)
    Q_PROPERTY(bool publicAddressUnavailable READ PublicAddressUnavailable NOTIFY publicAddressUnavailableChanged)

public:
    DeviceInfoToolViewModel(const Core::Diagnostics::IDeviceNetworkInfoService& interfaces,
                            Core::Network::IIpGeolocationService& geolocation);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/tools/DeviceInfoToolPage.qml")); }

    // Rows with the roles header, ipv4Line, subnetLine, gatewayLine, dnsLine
    // and hasSubnet, hasGateway, hasDns.
    RowListModel* Interfaces() { return &m_interfaces; }
    // Shown once a read found no interface to list.
    bool NoInterfaces() const { return m_noInterfaces; }
    bool LookingUp() const { return m_lookingUp; }
    bool PublicAddressFound() const { return m_found; }
    QString PublicAddress() const { return m_publicAddress; }
    QString Location() const { return m_location; }
    bool PublicAddressUnavailable() const { return m_unavailable; }

    Q_INVOKABLE void refresh();
    QCoro::Task<> LoadInterfacesAsync();
    QCoro::Task<> LookUpPublicAddressAsync();

    // One interface's card.
    static QVariantMap InterfaceRow(const Core::Diagnostics::LocalNetworkInterfaceInfo& info);
    // City, region and country, then the organisation; empty parts keep
    // their separators.
    static QString LocationLine(const Core::Network::IpGeolocationInfo& location);

Q_SIGNALS:
    void noInterfacesChanged();
    void lookingUpChanged();
    void publicAddressFoundChanged();
    void publicAddressChanged();
    void locationChanged();
    void publicAddressUnavailableChanged();

protected:
    void OnAppearing() override { refresh(); }

private:
    enum class Lookup { NotAsked, Running, Found, Unavailable };
    void SetLookup(Lookup state, const QString& address = {}, const QString& location = {});

    const Core::Diagnostics::IDeviceNetworkInfoService& m_interfaceService;
    Core::Network::IIpGeolocationService& m_geolocation;
    RowListModel m_interfaces;
    bool m_noInterfaces = false;
    bool m_lookingUp = false;
    bool m_found = false;
    bool m_unavailable = false;
    QString m_publicAddress;
    QString m_location;
    Framework::Generation m_interfaceReads{PageLifetime()};
    Framework::Generation m_lookups{PageLifetime()};
};

} // namespace Tollgard::App::Pages
