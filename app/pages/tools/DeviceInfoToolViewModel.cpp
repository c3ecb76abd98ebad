#include "app/pages/tools/DeviceInfoToolViewModel.h"

#include "app/framework/Failure.h"
#include "app/localization/AppStrings.h"
#include "app/pages/tools/ToolTexts.h"
#include "core/diagnostics/DeviceNetworkInfoService.h"

namespace Tollgard::App::Pages {

using Localization::Text;

namespace {

// Between an interface's kind and its name in the card's first line.
const QString KindSeparator = QStringLiteral(" · ");
// Between name servers, and between city, region and country.
const QString ListSeparator = QStringLiteral(", ");
// The organisation goes on a line of its own below the place.
const QString OrganizationSeparator = QStringLiteral("\n");

// The service names an interface's kind by a fixed word; the card says it in
// the user's language. A kind this list does not know shows as it stands.
QString KindText(const QString& kind)
{
    using Service = Core::Diagnostics::DeviceNetworkInfoService;
    if (kind == Service::WiFiKind) {
        return Text("deviceInfo.kind.wifi");
    }
    if (kind == Service::CellularKind) {
        return Text("deviceInfo.kind.cellular");
    }
    if (kind == Service::WiredKind) {
        return Text("deviceInfo.kind.wired");
    }
    if (kind == Service::OtherKind) {
        return Text("deviceInfo.kind.other");
    }
    return kind;
}

const QList<QByteArray> InterfaceRoles = {"header",  "ipv4Line",  "subnetLine", "gatewayLine",
                                          "dnsLine", "hasSubnet", "hasGateway", "hasDns"};

} // namespace

DeviceInfoToolViewModel::DeviceInfoToolViewModel(const Core::Diagnostics::IDeviceNetworkInfoService& interfaces,
                                                 Core::Network::IIpGeolocationService& geolocation)
    : m_interfaceService(interfaces), m_geolocation(geolocation), m_interfaces(InterfaceRoles)
{
    SetTitle(Text("tools.deviceInfo"));
}

void DeviceInfoToolViewModel::refresh()
{
    Run(LoadInterfacesAsync());
    Run(LookUpPublicAddressAsync());
}

QCoro::Task<> DeviceInfoToolViewModel::LoadInterfacesAsync()
{
    // A read that a newer one overtook (the name servers come over D-Bus)
    // must not put older cards back.
    auto guard = m_interfaceReads.Next();
    const auto found = co_await m_interfaceService.GetLocalInterfacesAsync();
    if (!guard) {
        co_return;
    }
    QList<QVariantMap> rows;
    rows.reserve(found.size());
    for (const auto& info : found) {
        rows.append(InterfaceRow(info));
    }
    m_interfaces.Replace(rows);
    if (rows.isEmpty() != m_noInterfaces) {
        m_noInterfaces = rows.isEmpty();
        Q_EMIT noInterfacesChanged();
    }
}

QCoro::Task<> DeviceInfoToolViewModel::LookUpPublicAddressAsync()
{
    auto guard = m_lookups.Next();
    SetLookup(Lookup::Running);
    // No address: the providers report the address the request came from.
    const auto found = co_await m_geolocation.GetLocationAsync(QString(), guard.Token());
    if (!guard) {
        co_return;
    }
    if (!found) {
        SetLookup(Lookup::Unavailable, {}, {},
                  Framework::Failures::Sentence(Framework::Failure(found.error(), Text("deviceInfo.lookupAction"))));
        co_return;
    }
    if (found->IpAddress.isEmpty()) {
        // An answer that names no address is one that could not be used.
        SetLookup(Lookup::Unavailable, {}, {},
                  Framework::Failures::Sentence(
                      Framework::Failure(Framework::Outcome::ProtocolError, {}, Text("deviceInfo.lookupAction"))));
        co_return;
    }
    SetLookup(Lookup::Found, found->IpAddress, LocationLine(*found));
}

void DeviceInfoToolViewModel::SetLookup(Lookup state, const QString& address, const QString& location,
                                        const QString& why)
{
    const auto set = [this](auto& member, auto value, void (DeviceInfoToolViewModel::*changed)()) {
        if (member != value) {
            member = value;
            Q_EMIT(this->*changed)();
        }
    };
    set(m_lookingUp, state == Lookup::Running, &DeviceInfoToolViewModel::lookingUpChanged);
    set(m_found, state == Lookup::Found, &DeviceInfoToolViewModel::publicAddressFoundChanged);
    if (why != m_unavailableText) {
        m_unavailableText = why;
        Q_EMIT publicAddressUnavailableChanged();
    }
    set(m_unavailable, state == Lookup::Unavailable, &DeviceInfoToolViewModel::publicAddressUnavailableChanged);
    set(m_publicAddress, address, &DeviceInfoToolViewModel::publicAddressChanged);
    set(m_location, location, &DeviceInfoToolViewModel::locationChanged);
}

QVariantMap DeviceInfoToolViewModel::InterfaceRow(const Core::Diagnostics::LocalNetworkInterfaceInfo& info)
{
    QString subnet;
    if (info.PrefixLength) {
        subnet = Text("deviceInfo.subnet", {*info.PrefixLength, info.SubnetMask.value_or(ToolTexts::Missing())});
    }
    // An empty gateway text is still a gateway the system named.
    const QString gateway = info.Gateway ? Text("deviceInfo.gateway", {*info.Gateway}) : QString();
    const QString dns =
        info.DnsServers.isEmpty() ? QString() : Text("deviceInfo.dns", {info.DnsServers.join(ListSeparator)});
    return {
        {QStringLiteral("header"), KindText(info.Kind) + KindSeparator + info.Name},
        {QStringLiteral("ipv4Line"), info.IPv4Address},
        {QStringLiteral("subnetLine"), subnet},
        {QStringLiteral("gatewayLine"), gateway},
        {QStringLiteral("dnsLine"), dns},
        {QStringLiteral("hasSubnet"), !subnet.isEmpty()},
        {QStringLiteral("hasGateway"), !gateway.isEmpty()},
        {QStringLiteral("hasDns"), !dns.isEmpty()},
    };
}

QString DeviceInfoToolViewModel::LocationLine(const Core::Network::IpGeolocationInfo& location)
{
    return location.City + ListSeparator + location.Region + ListSeparator + location.Country + OrganizationSeparator +
           location.Organization;
}

} // namespace Tollgard::App::Pages
