#include "core/dyndns/LocalNetworkInterfaceLookup.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core::DynDns;

namespace {

NetworkInterfaceInfo Interface(const char* name, bool up, std::initializer_list<const char*> addresses)
{
    NetworkInterfaceInfo info{QString::fromLatin1(name), up, {}};
    for (const char* address : addresses) {
        info.Addresses.append(QHostAddress(QString::fromLatin1(address)));
    }
    return info;
}

struct LookupCase {
    const char* name;
    PreferredNetworkInterface kind;
    QList<NetworkInterfaceInfo> interfaces;
    std::optional<QString> expected;
};

class LocalNetworkInterfaceLookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LocalNetworkInterfaceLookupTest, FindsTheFirstUpInterfaceOfTheKindWithAnIpv4Address)
{
    const LookupCase& c = GetParam();
    const std::optional<QHostAddress> found = LocalNetworkInterfaceLookup::FindLocalAddress(c.kind, c.interfaces);
    if (c.expected) {
        ASSERT_TRUE(found);
        EXPECT_EQ(found->toString(), *c.expected);
    } else {
        EXPECT_EQ(found, std::nullopt);
    }
}

using K = PreferredNetworkInterface;

const LookupCase kCases[] = {
    {"WiFiByName",
     K::WiFi,
     {Interface("eth0", true, {"10.0.0.2"}), Interface("wlp2s0", true, {"192.168.1.5"})},
     QStringLiteral("192.168.1.5")},
    {"CellularByName",
     K::Cellular,
     {Interface("wlan0", true, {"192.168.1.5"}), Interface("wwan0", true, {"100.64.1.9"})},
     QStringLiteral("100.64.1.9")},
    {"OnlyIpv6IsSkippedAndTheSearchGoesOn",
     K::WiFi,
     {Interface("wlan0", true, {"fe80::1", "2001:db8::5"}), Interface("wlx001122", true, {"fe80::2", "10.1.1.1"})},
     QStringLiteral("10.1.1.1")},
    {"FirstMatchingInterfaceWins",
     K::Cellular,
     {Interface("rmnet_data0", true, {"100.64.0.1"}), Interface("wwan0", true, {"100.64.0.2"})},
     QStringLiteral("100.64.0.1")},
    {"UpperCaseNameMatches", K::WiFi, {Interface("WLAN0", true, {"192.168.7.7"})}, QStringLiteral("192.168.7.7")},
    {"DownInterfaceIsSkipped",
     K::WiFi,
     {Interface("wlan0", false, {"192.168.1.5"}), Interface("wlan1", true, {"192.168.2.5"})},
     QStringLiteral("192.168.2.5")},
    {"LoopbackAndLinkLocalCount", K::WiFi, {Interface("wlan0", true, {"169.254.3.3"})}, QStringLiteral("169.254.3.3")},
    {"WifiDoesNotTakeCellular", K::WiFi, {Interface("wwan0", true, {"100.64.1.9"})}, std::nullopt},
    {"AutomaticFindsNothing", K::Automatic, {Interface("wlan0", true, {"192.168.1.5"})}, std::nullopt},
    {"UnnamedValueFindsNothing", static_cast<K>(7), {Interface("wlan0", true, {"192.168.1.5"})}, std::nullopt},
    {"NoInterfaces", K::Cellular, {}, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, LocalNetworkInterfaceLookupTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LocalNetworkInterfaceLookupSystemTest, EnumeratesThisMachine)
{
    // The loopback interface is always there; Automatic never looks.
    const auto interfaces = LocalNetworkInterfaceLookup::CurrentInterfaces();
    EXPECT_TRUE(std::any_of(interfaces.begin(), interfaces.end(),
                            [](const NetworkInterfaceInfo& i) { return i.Name == QLatin1String("lo") && i.IsUp; }));
    EXPECT_EQ(LocalNetworkInterfaceLookup::FindLocalAddress(PreferredNetworkInterface::Automatic), std::nullopt);
}

} // namespace
