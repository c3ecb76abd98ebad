#include "app/localization/AppStrings.h"
#include "app/pages/tools/DeviceInfoToolViewModel.h"
#include "core/async/WaitFor.h"
#include "tests/app/tools/ToolFakes.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/QtPrinters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::DeviceInfoToolViewModel;
using Core::Diagnostics::LocalNetworkInterfaceInfo;
using Core::Network::IpGeolocationInfo;

namespace {

IpGeolocationInfo Place(const char* ip, const char* city = "Lyon", const char* region = "Auvergne",
                        const char* country = "France", const char* organization = "Example Telecom")
{
    return {QString::fromUtf8(ip),      QString::fromUtf8(city), QString::fromUtf8(region),
            QString::fromUtf8(country), QStringLiteral("FR"),    QString::fromUtf8(organization)};
}

LocalNetworkInterfaceInfo Wired(const char* name, const char* address)
{
    return {QString::fromLatin1(name),       QStringLiteral("Wired"),       QString::fromLatin1(address),    24,
            QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.1"), {QStringLiteral("192.168.1.53")}};
}

// What the page shows of the public address, in one line for comparing.
QString PublicSection(const DeviceInfoToolViewModel& page)
{
    QStringList shown;
    if (page.LookingUp()) {
        shown << QStringLiteral("busy");
    }
    if (page.PublicAddressFound()) {
        shown << page.PublicAddress() << page.Location();
    }
    if (page.PublicAddressUnavailable()) {
        shown << QStringLiteral("unavailable") << page.UnavailableText();
    }
    return shown.join(QLatin1Char('|'));
}

QStringList Headers(DeviceInfoToolViewModel& page)
{
    QStringList headers;
    for (const auto& row : page.Interfaces()->Rows()) {
        headers << row.value(QStringLiteral("header")).toString();
    }
    return headers;
}

} // namespace

// Each interface is one card; a line whose value the system did not give is
// absent (a missing mask alone shows the placeholder), an empty gateway text
// is still a gateway, and name servers share one line in their order.
TEST(DeviceInfoToolTest, InterfaceCards)
{
    struct Case {
        const char* Name;
        LocalNetworkInterfaceInfo Info;
        QVariantMap Row;
    };
    const auto row = [](const char* header, const char* ipv4, const char* subnet, const char* gateway,
                        const char* dns) {
        return QVariantMap{{"header", QString::fromUtf8(header)},
                           {"ipv4Line", QString::fromUtf8(ipv4)},
                           {"subnetLine", QString::fromUtf8(subnet)},
                           {"gatewayLine", QString::fromUtf8(gateway)},
                           {"dnsLine", QString::fromUtf8(dns)},
                           {"hasSubnet", *subnet != 0},
                           {"hasGateway", *gateway != 0},
                           {"hasDns", *dns != 0}};
    };
    const Case cases[] = {
        {"every line", Wired("eth0", "192.168.1.20"),
         row("Wired · eth0", "192.168.1.20", "Prefix /24 · mask 255.255.255.0", "Gateway 192.168.1.1",
             "DNS 192.168.1.53")},
        {"two name servers, no gateway",
         {"wlan0",
          "Wi-Fi",
          "10.0.0.7",
          32,
          QStringLiteral("255.255.255.255"),
          std::nullopt,
          {QStringLiteral("1.1.1.1"), QStringLiteral("9.9.9.9")}},
         row("Wi-Fi · wlan0", "10.0.0.7", "Prefix /32 · mask 255.255.255.255", "", "DNS 1.1.1.1, 9.9.9.9")},
        {"no prefix length: no subnet line even with a mask",
         {"tun0", "Other", "10.8.0.2", std::nullopt, QStringLiteral("255.0.0.0"), QString(""), {}},
         row("Other · tun0", "10.8.0.2", "", "Gateway ", "")},
        {"prefix without a mask",
         {"wwan0", "Cellular", "100.64.0.9", 10, std::nullopt, std::nullopt, {}},
         row("Cellular · wwan0", "100.64.0.9", "Prefix /10 · mask —", "", "")},
    };
    Tests::FakeDeviceNetwork network;
    Tests::FakeGeolocation geolocation;
    for (const auto& c : cases) {
        network.Interfaces.append(c.Info);
    }
    DeviceInfoToolViewModel page(network, geolocation);
    Core::Async::WaitFor(page.LoadInterfacesAsync());
    ASSERT_EQ(page.Interfaces()->Count(), std::size(cases));
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].Name);
        EXPECT_EQ(page.Interfaces()->Rows().at(i), cases[i].Row);
    }
    EXPECT_FALSE(page.NoInterfaces());
}

// In German the card names the interface's kind in German too; a kind the
// page does not know shows as the service gave it.
TEST(DeviceInfoToolTest, InterfaceKindsInGerman)
{
    App::Localization::AppStrings::Apply(QStringLiteral("de"));
    Tests::FakeDeviceNetwork network;
    Tests::FakeGeolocation geolocation;
    for (const auto& [name, kind] :
         {std::pair{"eth0", "Wired"}, std::pair{"wlan0", "Wi-Fi"}, std::pair{"wwan0", "Cellular"},
          std::pair{"tun0", "Other"}, std::pair{"x0", "Loopback"}}) {
        auto info = Wired(name, "10.0.0.1");
        info.Kind = QString::fromLatin1(kind);
        network.Interfaces.append(info);
    }
    DeviceInfoToolViewModel page(network, geolocation);
    Core::Async::WaitFor(page.LoadInterfacesAsync());
    EXPECT_EQ(Headers(page),
              (QStringList{"Kabel · eth0", "WLAN · wlan0", "Mobilfunk · wwan0", "Sonstige · tun0", "Loopback · x0"}));
    App::Localization::AppStrings::Apply(App::Localization::AppStrings::DefaultLanguage);
}

// No interface: no cards and the note; a later read that finds one replaces
// the list and hides the note again.
TEST(DeviceInfoToolTest, NoInterfacesNoteFollowsTheLatestRead)
{
    Tests::FakeDeviceNetwork network;
    Tests::FakeGeolocation geolocation;
    DeviceInfoToolViewModel page(network, geolocation);
    EXPECT_FALSE(page.NoInterfaces()); // nothing read yet
    Core::Async::WaitFor(page.LoadInterfacesAsync());
    EXPECT_EQ(page.Interfaces()->Count(), 0);
    EXPECT_TRUE(page.NoInterfaces());

    network.Interfaces = {Wired("eth0", "192.168.1.20"), Wired("eth1", "192.168.2.20")};
    Core::Async::WaitFor(page.LoadInterfacesAsync());
    EXPECT_EQ(Headers(page), (QStringList{"Wired · eth0", "Wired · eth1"}));
    EXPECT_FALSE(page.NoInterfaces());
    network.Interfaces = {Wired("eth1", "192.168.2.20")};
    Core::Async::WaitFor(page.LoadInterfacesAsync());
    EXPECT_EQ(Headers(page), (QStringList{"Wired · eth1"}));
}

// The lookup's outcome: an address with its location (empty parts keep
// their separators), or the unavailable note alone when no provider answered
// or the answer has no address; a new lookup hides the last outcome at once.
TEST(DeviceInfoToolTest, PublicAddressOutcomes)
{
    struct Case {
        const char* Name;
        std::optional<IpGeolocationInfo> Answer;
        QString Shown;
    };
    const Case cases[] = {
        {"found", Place("198.51.100.7"), QStringLiteral("198.51.100.7|Lyon, Auvergne, France\nExample Telecom")},
        {"no city or region", Place("198.51.100.7", "", "", "France", "Example Telecom"),
         QStringLiteral("198.51.100.7|, , France\nExample Telecom")},
        {"every part empty", Place("2001:db8::7", "", "", "", ""), QStringLiteral("2001:db8::7|, , \n")},
        {"no answer", std::nullopt,
         QStringLiteral("unavailable|The public address lookup failed. The host did not answer in time.")},
        {"an answer without an address", Place(""),
         QStringLiteral("unavailable|The public address lookup failed. The answer could not be understood.")},
    };
    Tests::FakeDeviceNetwork network;
    Tests::FakeGeolocation geolocation;
    DeviceInfoToolViewModel page(network, geolocation);
    EXPECT_EQ(PublicSection(page), QString()); // before the first lookup
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        geolocation.Answer = c.Answer;
        geolocation.Held.Closed = true;
        page.refresh();
        EXPECT_EQ(PublicSection(page), QStringLiteral("busy"));
        geolocation.Held.Open();
        ASSERT_TRUE(Tests::Eventually([&] { return !page.LookingUp(); }));
        EXPECT_EQ(PublicSection(page), c.Shown);
    }
    // The device's own address: no address is given to the providers.
    EXPECT_EQ(geolocation.Asked, QStringList(std::size(cases), QString()));
    EXPECT_TRUE(geolocation.Asked.first().isNull());
    EXPECT_EQ(page.StatusText(), QString());
}

// Two refreshes overlap and the first answers last: its answer never shows,
// for the public address as for the interfaces (whose read takes turns).
TEST(DeviceInfoToolTest, ASlowFirstReadAnsweredAfterANewerOneNeverShows)
{
    Tests::FakeDeviceNetwork network;
    Tests::FakeGeolocation geolocation;
    DeviceInfoToolViewModel page(network, geolocation);
    geolocation.IgnoresCancel = true;
    geolocation.Held.Closed = true;
    network.Held.Closed = true;

    geolocation.Answer = Place("198.51.100.1", "Old");
    network.Interfaces = {Wired("old0", "10.0.0.1")};
    page.refresh();
    geolocation.Answer = Place("198.51.100.2", "New");
    network.Interfaces = {Wired("new0", "10.0.0.2")};
    page.refresh();
    ASSERT_EQ(geolocation.Held.Waiting(), 2);
    ASSERT_EQ(network.Held.Waiting(), 2);

    geolocation.Held.ReleaseLast();
    network.Held.ReleaseLast();
    ASSERT_TRUE(Tests::Eventually([&] { return page.PublicAddressFound() && page.Interfaces()->Count() == 1; }));
    QSignalSpy addressChanges(&page, &DeviceInfoToolViewModel::publicAddressChanged);
    QSignalSpy rowChanges(page.Interfaces(), &QAbstractItemModel::dataChanged);
    geolocation.Held.ReleaseOne();
    network.Held.ReleaseOne();
    Tests::Settle();
    EXPECT_EQ(PublicSection(page), QStringLiteral("198.51.100.2|New, Auvergne, France\nExample Telecom"));
    EXPECT_EQ(Headers(page), QStringList{"Wired · new0"});
    EXPECT_EQ(addressChanges.count(), 0);
    EXPECT_EQ(rowChanges.count(), 0);
}

// Every appearance reads both sections again, also coming back while the
// last lookup still runs; a page closed in the middle of both reads is
// deleted once they end and touches nothing.
TEST(DeviceInfoToolTest, ReadsOnEveryAppearanceAndClosesMidway)
{
    Tests::FakeDeviceNetwork network;
    Tests::FakeGeolocation geolocation;
    geolocation.Answer = Place("198.51.100.7");
    network.Interfaces = {Wired("eth0", "192.168.1.20")};
    Tests::ToolNavigator nav(std::make_unique<DeviceInfoToolViewModel>(network, geolocation));
    const int rootReads = network.Calls;
    geolocation.Held.Closed = true;
    auto* page = nav.Push(std::make_unique<DeviceInfoToolViewModel>(network, geolocation));
    EXPECT_EQ(network.Calls, rootReads + 1);
    EXPECT_TRUE(page->LookingUp());

    auto* above = nav.Push(std::make_unique<DeviceInfoToolViewModel>(network, geolocation));
    nav.Navigator->Remove(above);
    Tests::Settle();
    EXPECT_EQ(network.Calls, rootReads + 3);
    EXPECT_EQ(page->Interfaces()->Count(), 1);
    EXPECT_TRUE(page->LookingUp());

    // Both replies come after the close: the read takes no token, and the
    // lookup's answer is already on its way.
    network.Held.Closed = true;
    geolocation.IgnoresCancel = true;
    page->refresh();
    ASSERT_EQ(network.Held.Waiting(), 1);
    EXPECT_TRUE(Tests::ClosePageMidway(*nav.Navigator, page, [&] {
        geolocation.Held.Open();
        network.Held.Open();
    }));
}
