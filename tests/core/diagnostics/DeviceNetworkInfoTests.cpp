#include "core/async/CancellationToken.h"
#include "core/async/WaitFor.h"
#include "core/common/Errors.h"
#include "core/diagnostics/DeviceNetworkInfoService.h"
#include "tests/support/FakeResolved.h"
#include "tests/support/NetworkLab.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RunProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/socket.h>

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Diagnostics;
using namespace Tollgard::Tests;

namespace {

QJsonArray IpJson(const QStringList& arguments)
{
    const ProcessOutput output = RunProcess(QStringLiteral("ip"), QStringList{QStringLiteral("-j")} + arguments);
    return QJsonDocument::fromJson(output.StdOut).array();
}

const LocalNetworkInterfaceInfo* Find(const QList<LocalNetworkInterfaceInfo>& list, const QString& name)
{
    const auto it = std::find_if(list.begin(), list.end(), [&name](const auto& info) { return info.Name == name; });
    return it == list.end() ? nullptr : &*it;
}

// What `ip` reports on this machine: the first IPv4 address of every up,
// non-loopback interface, and its default gateway.
TEST(DeviceNetworkInfo, AgreesWithIpOnThisMachine)
{
    const QList<LocalNetworkInterfaceInfo> interfaces =
        Async::WaitFor(DeviceNetworkInfoService().GetLocalInterfacesAsync());
    QMap<QString, QString> gateways;
    for (const QJsonValue& route : IpJson({QStringLiteral("-4"), QStringLiteral("route")})) {
        const QJsonObject object = route.toObject();
        if (object[QStringLiteral("dst")].toString() == QStringLiteral("default") &&
            !gateways.contains(object[QStringLiteral("dev")].toString())) {
            gateways[object[QStringLiteral("dev")].toString()] = object[QStringLiteral("gateway")].toString();
        }
    }
    int checked = 0;
    for (const QJsonValue& link : IpJson({QStringLiteral("addr")})) {
        const QJsonObject object = link.toObject();
        const QString name = object[QStringLiteral("ifname")].toString();
        const QJsonArray flags = object[QStringLiteral("flags")].toArray();
        const bool up = flags.contains(QStringLiteral("UP")) && flags.contains(QStringLiteral("LOWER_UP"));
        const bool loopback = flags.contains(QStringLiteral("LOOPBACK"));
        QJsonObject firstV4;
        for (const QJsonValue& address : object[QStringLiteral("addr_info")].toArray()) {
            if (address[QStringLiteral("family")].toString() == QStringLiteral("inet")) {
                firstV4 = address.toObject();
                break;
            }
        }
        const LocalNetworkInterfaceInfo* info = Find(interfaces, name);
        if (!up || loopback || firstV4.isEmpty()) {
            EXPECT_EQ(info, nullptr) << name.toStdString();
            continue;
        }
        ASSERT_NE(info, nullptr) << name.toStdString();
        EXPECT_EQ(info->IPv4Address, firstV4[QStringLiteral("local")].toString());
        EXPECT_EQ(info->PrefixLength, firstV4[QStringLiteral("prefixlen")].toInt());
        EXPECT_EQ(info->Gateway, gateways.contains(name) ? std::optional(gateways[name]) : std::nullopt);
        ++checked;
    }
    EXPECT_EQ(checked, interfaces.size());
}

TEST(DeviceNetworkInfo, KindsMasksAndGatewaysInANamespaceOfTheTest)
{
    std::unique_ptr<NetworkLab> lab;
    TOLLGARD_REQUIRE_NETWORK_LAB(lab, NetworkLab::Layout::ClientOnly);
    for (const char* command :
         {"link add WLan7 type veth peer name v6only", "link add ppp3 type veth peer name eth9",
          "addr add 10.9.0.2/20 dev WLan7", "addr add fd00:9::2/64 dev v6only nodad", "addr add 10.8.0.1/32 dev ppp3",
          "addr add 10.7.0.2/24 dev eth9", "addr add 10.7.0.3/24 dev eth9", "link set WLan7 up", "link set v6only up",
          "link set ppp3 up", "link set eth9 up", "route add default via 10.9.0.1 dev WLan7",
          "route add default via 10.7.0.1 dev eth9 metric 50", "-6 route add default via fd00:9::1 dev v6only"}) {
        QString output;
        ASSERT_TRUE(lab->Exec(lab->Client(),
                              QStringList{QStringLiteral("ip")} + QString::fromLatin1(command).split(QLatin1Char(' ')),
                              &output))
            << command << ": " << output.toStdString();
    }
    QList<LocalNetworkInterfaceInfo> interfaces;
    std::unique_ptr<FakeResolved> resolved;
    {
        NetworkLab::Entered inside(*lab, lab->Client());
        // resolved knows two of the links, one of them without name servers
        // of its own, which gets resolved's global ones; the third falls back
        // to resolv.conf.
        const FakeResolved::Servers servers{
            {QNetworkInterface::interfaceIndexFromName(QStringLiteral("WLan7")),
             {{AF_INET, QByteArray("\xc0\x00\x02\x35", 4)},
              {AF_INET6, QByteArray::fromHex("20010db8000000000000000000000053")},
              {AF_INET, QByteArray("\xc6\x33\x64\x35", 4)}}},
            {QNetworkInterface::interfaceIndexFromName(QStringLiteral("eth9")), {}},
            {0, {{AF_INET, QByteArray("\x09\x09\x09\x09", 4)}}},
        };
        QString whyNot;
        resolved = FakeResolved::Start(servers, &whyNot);
        ASSERT_TRUE(resolved) << whyNot.toStdString();
        interfaces = Async::WaitFor(DeviceNetworkInfoService({resolved->Address()}).GetLocalInterfacesAsync());
    }
    ASSERT_EQ(interfaces.size(), 3);
    const auto* wifi = Find(interfaces, QStringLiteral("WLan7"));
    const auto* cellular = Find(interfaces, QStringLiteral("ppp3"));
    const auto* wired = Find(interfaces, QStringLiteral("eth9"));
    ASSERT_TRUE(wifi && cellular && wired);
    QFile file(QStringLiteral("/etc/resolv.conf"));
    const QByteArray resolvConf = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // A Wi-Fi name beats the Ethernet type, whatever its letter case.
    EXPECT_EQ(*wifi, (LocalNetworkInterfaceInfo{QStringLiteral("WLan7"),
                                                DeviceNetworkInfoService::WiFiKind,
                                                QStringLiteral("10.9.0.2"),
                                                20,
                                                QStringLiteral("255.255.240.0"),
                                                QStringLiteral("10.9.0.1"),
                                                {QStringLiteral("192.0.2.53"), QStringLiteral("198.51.100.53")}}));
    EXPECT_EQ(*cellular,
              (LocalNetworkInterfaceInfo{QStringLiteral("ppp3"), DeviceNetworkInfoService::CellularKind,
                                         QStringLiteral("10.8.0.1"), 32, QStringLiteral("255.255.255.255"),
                                         std::nullopt, DeviceNetworkInfoService::ParseResolvConf(resolvConf)}));
    EXPECT_EQ(*wired, (LocalNetworkInterfaceInfo{QStringLiteral("eth9"),
                                                 DeviceNetworkInfoService::WiredKind,
                                                 QStringLiteral("10.7.0.2"),
                                                 24,
                                                 QStringLiteral("255.255.255.0"),
                                                 QStringLiteral("10.7.0.1"),
                                                 {QStringLiteral("9.9.9.9")}}));
}

TEST(DeviceNetworkInfo, KindByNameFirstThenByType)
{
    using Type = QNetworkInterface::InterfaceType;
    struct Case {
        const char* Name;
        Type Kind;
        QString Expected;
    };
    const Case cases[] = {
        {"wlp2s0", Type::Ethernet, DeviceNetworkInfoService::WiFiKind},
        {"WWAN0", Type::Ethernet, DeviceNetworkInfoService::CellularKind},
        {"enp3s0", Type::Ethernet, DeviceNetworkInfoService::WiredKind},
        {"radio", Type::Wifi, DeviceNetworkInfoService::WiFiKind},
        {"mon0", Type::Wifi, DeviceNetworkInfoService::WiFiKind},
        {"tun0", Type::Virtual, DeviceNetworkInfoService::OtherKind},
        {"gre1", Type::Ppp, DeviceNetworkInfoService::OtherKind},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeviceNetworkInfoService::ClassifyKind(QString::fromLatin1(c.Name), c.Kind), c.Expected) << c.Name;
    }
    EXPECT_EQ(DeviceNetworkInfoService::WiFiNamePrefixes().size(), 4);
    EXPECT_EQ(DeviceNetworkInfoService::CellularNamePrefixes().size(), 5);
}

TEST(DeviceNetworkInfo, MasksOfPrefixLengths)
{
    const std::pair<int, std::optional<QString>> cases[] = {
        {0, std::nullopt},
        {33, std::nullopt},
        {-1, std::nullopt},
        {1, QStringLiteral("128.0.0.0")},
        {20, QStringLiteral("255.255.240.0")},
        {24, QStringLiteral("255.255.255.0")},
        {31, QStringLiteral("255.255.255.254")},
        {32, QStringLiteral("255.255.255.255")},
    };
    for (const auto& [length, mask] : cases) {
        EXPECT_EQ(DeviceNetworkInfoService::PrefixLengthToMask(length), mask) << length;
    }
}

TEST(DeviceNetworkInfo, SystemFilesAreReadForIPv4DefaultsOnly)
{
    const QByteArray routes =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"   // on-link network
        "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n" // default via 192.168.0.1
        "eth1\t00000000\t0101A8C0\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"   // no gateway flag
        "eth2\t0000000A\t0100000A\t0003\t0\t0\t0\t000000FF\t0\t0\t0\n"   // not a default route
        "eth3\t00000000\t0200000A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
        "garbage line\n";
    const auto gateways = DeviceNetworkInfoService::ParseDefaultGateways(routes);
    ASSERT_EQ(gateways.size(), 2);
    EXPECT_EQ(gateways[0], qMakePair(QStringLiteral("eth0"), QHostAddress(QStringLiteral("192.168.0.1"))));
    EXPECT_EQ(gateways[1], qMakePair(QStringLiteral("eth3"), QHostAddress(QStringLiteral("10.0.0.2"))));

    const QByteArray resolvConf = "# nameserver 192.0.2.99\n"
                                  "search example.test\n"
                                  "nameserver 192.0.2.53\n"
                                  "nameserver 2001:db8::53\n"
                                  "  nameserver\t198.51.100.53  # trailing\n"
                                  "nameserver not-an-address\n"
                                  "options edns0\n";
    EXPECT_EQ(DeviceNetworkInfoService::ParseResolvConf(resolvConf),
              (QList<QString>{QStringLiteral("192.0.2.53"), QStringLiteral("198.51.100.53")}));
}

} // namespace
