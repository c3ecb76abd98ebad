#include "ProxmoxTestSupport.h"

#include "core/proxmox/ProxmoxGuests.h"
#include "core/proxmox/ProxmoxValueReaders.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace Tollgard::Core::Proxmox;
using namespace Tollgard::Core::Proxmox::Testing;
using namespace std::chrono_literals;

TEST(GuestSummaryTest, VirtualMachinesFirstThenContainersWithTheirCounts)
{
    const auto vms = MapGuestList(ReadFixture<ProxmoxGuestsResponse>("pve-qemu-list.json"));
    const auto containers = MapGuestList(ReadFixture<ProxmoxGuestsResponse>("pve-lxc-list.json"));
    const ProxmoxGuestSummary summary = BuildGuestSummary(vms, containers);
    EXPECT_EQ(summary.TotalVms, 3);
    EXPECT_EQ(summary.RunningVms, 1);
    EXPECT_EQ(summary.TotalLxcs, 3);
    EXPECT_EQ(summary.RunningLxcs, 2);
    EXPECT_EQ(summary.Guests, (QList<ProxmoxGuestDetail>{
                                  {100, QStringLiteral("web-01"), true, ProxmoxGuestType::Qemu},
                                  {101, QStringLiteral("db-01"), false, ProxmoxGuestType::Qemu},
                                  {9000, QStringLiteral("9000"), false, ProxmoxGuestType::Qemu}, // a blank name
                                  {200, QStringLiteral("dns"), true, ProxmoxGuestType::Lxc},
                                  {201, QStringLiteral("201"), false, ProxmoxGuestType::Lxc}, // no name
                                  {202, QStringLiteral("proxy"), true, ProxmoxGuestType::Lxc},
                              }));

    const ProxmoxGuestSummary vmsOnly = BuildGuestSummary(vms, MapGuestList(Read<ProxmoxGuestsResponse>(R"({})")));
    EXPECT_EQ(vmsOnly.TotalLxcs, 0);
    EXPECT_EQ(vmsOnly.Guests.size(), 3);
}

TEST(MapGuestTest, RunningOnlyForTheExactWordAndNamesFallBackToTheId)
{
    struct Case {
        ProxmoxGuestRaw Raw;
        QString Name;
        bool Running;
    };
    const Case cases[] = {
        {{105, QStringLiteral("app"), QStringLiteral("running")}, QStringLiteral("app"), true},
        {{105, QStringLiteral("app"), QStringLiteral("Running")}, QStringLiteral("app"), false},
        {{105, QStringLiteral("app"), std::nullopt}, QStringLiteral("app"), false},
        {{105, QString(), QStringLiteral("running")}, QStringLiteral("105"), true},
        {{105, QStringLiteral(" \t "), QStringLiteral("stopped")}, QStringLiteral("105"), false},
        {{-1, std::nullopt, std::nullopt}, QStringLiteral("-1"), false},
    };
    for (const Case& test : cases) {
        const ProxmoxGuestDetail detail = MapGuest(test.Raw, ProxmoxGuestType::Lxc);
        EXPECT_EQ(detail, (ProxmoxGuestDetail{test.Raw.VmId, test.Name, test.Running, ProxmoxGuestType::Lxc}));
    }
}

TEST(GuestStatusTest, FromTheStatusReplyAndTheAddressOutcome)
{
    const auto qemu = ReadFixture<ProxmoxGuestStatusResponse>("pve-qemu-status.json");
    ASSERT_TRUE(qemu.Data);
    const ProxmoxGuestStatus vm =
        BuildGuestStatus(*qemu.Data, 100, ProxmoxGuestType::Qemu, QStringLiteral("192.168.1.50"), std::nullopt);
    ProxmoxGuestStatus expected;
    expected.VmId = 100;
    expected.Name = QStringLiteral("web-01");
    expected.Type = ProxmoxGuestType::Qemu;
    expected.IsRunning = true;
    expected.Uptime = 24h + 2h + 3min + 4s;
    expected.CpuUsageFraction = 0.0312;
    expected.CpuCoreCount = 2;
    expected.MemoryUsedBytes = 1610612736;
    expected.MemoryTotalBytes = 4294967296;
    expected.DiskTotalBytes = 34359738368;
    expected.IpAddress = QStringLiteral("192.168.1.50");
    EXPECT_EQ(vm, expected);

    const auto lxc = ReadFixture<ProxmoxGuestStatusResponse>("pve-lxc-status.json");
    ASSERT_TRUE(lxc.Data);
    const ProxmoxGuestStatus container =
        BuildGuestStatus(*lxc.Data, 200, ProxmoxGuestType::Lxc, std::nullopt, QStringLiteral("the guest's own answer"));
    EXPECT_EQ(container.SwapUsedBytes, 1048576);
    EXPECT_EQ(container.SwapTotalBytes, 536870912);
    EXPECT_EQ(container.DiskUsedBytes, 1073741824);
    EXPECT_FALSE(container.IpAddress.has_value());
    EXPECT_EQ(container.IpFetchError, QStringLiteral("the guest's own answer"));

    // Id and kind are the ones asked for; missing figures are zero.
    const ProxmoxGuestStatus bare =
        BuildGuestStatus(ProxmoxGuestStatusRaw{}, 7, ProxmoxGuestType::Lxc, std::nullopt, std::nullopt);
    EXPECT_EQ(bare, (ProxmoxGuestStatus{7, QStringLiteral("7"), ProxmoxGuestType::Lxc}));
}

TEST(ExtractLxcIpTest, FirstIpv4AddressThatIsNotLoopback)
{
    const auto fixture = ReadFixture<ProxmoxLxcInterfacesResponse>("pve-lxc-interfaces.json");
    EXPECT_EQ(ExtractLxcIp(fixture.Data), QStringLiteral("192.168.1.20"));

    struct Case {
        const char* Json;
        std::optional<QString> Expected;
    };
    const Case cases[] = {
        {R"({"data":[{"name":"eth0","inet":"10.0.0.5"}]})", QStringLiteral("10.0.0.5")},
        {R"({"data":[{"name":"lo","inet":"127.0.0.1/8"},{"name":"eth0","inet6":"fd00::5/64"}]})", std::nullopt},
        {R"({"data":[{"name":"eth0","inet":"127.0.0.1/8"},{"inet":"/24"},{"inet":""},{"name":"eth1","inet":"10.1.2.3/16"}]})",
         QStringLiteral("10.1.2.3")},
        {R"({"data":[{"name":"lo","inet":"127.0.1.1/8"}]})", QStringLiteral("127.0.1.1")},
        {R"({"data":[]})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Json);
        EXPECT_EQ(ExtractLxcIp(Read<ProxmoxLxcInterfacesResponse>(test.Json).Data), test.Expected);
    }
}

TEST(ExtractQemuIpTest, FirstIpv4AddressOutsideTheLoopbackInterface)
{
    const auto fixture = ReadFixture<ProxmoxQemuAgentNetworkResponse>("pve-qemu-agent-network.json");
    EXPECT_EQ(ExtractQemuIp(fixture.Data), QStringLiteral("192.168.1.50"));

    struct Case {
        const char* Json;
        std::optional<QString> Expected;
    };
    const Case cases[] = {
        {R"({"data":{"result":[{"name":"LO","ip-addresses":[{"ip-address":"10.1.1.1","ip-address-type":"ipv4"}]},)"
         R"({"name":"eth0","ip-addresses":[{"ip-address":"10.1.1.2","ip-address-type":"ipv4"}]}]}})",
         QStringLiteral("10.1.1.2")},
        {R"({"data":{"result":[{"name":"eth0","ip-addresses":[{"ip-address":"fe80::1","ip-address-type":"ipv6"}]}]}})",
         std::nullopt},
        {R"({"data":{"result":[{"name":"eth0","ip-addresses":[{"ip-address":"10.0.0.9","ip-address-type":"IPV4"}]}]}})",
         QStringLiteral("10.0.0.9")},
        {R"({"data":{"result":[{"name":"eth0","ip-addresses":[{"ip-address":"10.0.0.9"},)"
         R"({"ip-address":"","ip-address-type":"ipv4"},{"ip-address":"127.0.0.1","ip-address-type":"ipv4"},)"
         R"({"ip-address":"169.254.10.1","ip-address-type":"ipv4"}]}]}})",
         QStringLiteral("169.254.10.1")},
        {R"({"data":{"result":[{"ip-addresses":[{"ip-address":"127.0.1.1","ip-address-type":"ipv4"}]}]}})",
         QStringLiteral("127.0.1.1")},
        {R"({"data":{"result":[{"name":"eth0"},{"name":"eth1","ip-addresses":null}]}})", std::nullopt},
        {R"({"data":{"result":null}})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Json);
        EXPECT_EQ(ExtractQemuIp(Read<ProxmoxQemuAgentNetworkResponse>(test.Json).Data), test.Expected);
    }
}

// A guest agent that does not support the command, or is not running, answers
// with its own error where the interfaces would be.
TEST(ReadQemuAgentAddressTest, TheAddressOrTheAgentsOwnReason)
{
    EXPECT_EQ(ReadQemuAgentAddress(ReadFixture<ProxmoxQemuAgentNetworkResponse>("pve-qemu-agent-network.json")),
              (GuestAddress{QStringLiteral("192.168.1.50"), std::nullopt}));
    EXPECT_EQ(ReadQemuAgentAddress(ReadFixture<ProxmoxQemuAgentNetworkResponse>("pve-qemu-agent-unsupported.json")),
              (GuestAddress{std::nullopt, QStringLiteral("this feature or command is not currently supported")}));

    struct Case {
        const char* Json;
        GuestAddress Expected;
    };
    const Case cases[] = {
        {R"({"data":{"result":{"error":{"class":"GenericError","desc":""}}}})",
         {std::nullopt, QStringLiteral("GenericError")}},
        {R"({"data":{"result":{"error":{}}}})",
         {std::nullopt, QStringLiteral("The guest agent answered with an error.")}},
        {R"({"data":{"result":{}}})", {}},
        {R"({"data":{"result":null}})", {}},
        {R"({"data":{"result":[]}})", {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Json);
        EXPECT_EQ(ReadQemuAgentAddress(Read<ProxmoxQemuAgentNetworkResponse>(test.Json)), test.Expected);
    }
    EXPECT_EQ(ReadError<ProxmoxQemuAgentNetworkResponse>(R"({"data":{"result":"down"}})"),
              QStringLiteral("The reply does not have the expected layout at $.data.result: expected a list, or an "
                             "object with the agent's error."));
    EXPECT_EQ(
        ReadError<ProxmoxQemuAgentNetworkResponse>(R"({"data":{"result":{"error":{"desc":7}}}})"),
        QStringLiteral("The reply does not have the expected layout at $.data.result.error.desc: expected a text."));
}

TEST(ParseNextVmIdTest, ADecimalTextOrZero)
{
    EXPECT_EQ(ParseNextVmId(ReadFixture<ProxmoxNextIdResponse>("pve-nextid.json")), 105);
    struct Case {
        std::optional<QString> Data;
        int32_t Expected;
    };
    const Case cases[] = {
        {QStringLiteral(" 105 "), 105},
        {QStringLiteral("+105"), 105},
        {QStringLiteral("-5"), -5},
        {QStringLiteral("abc"), 0},
        {QStringLiteral("105.0"), 0},
        {QStringLiteral(""), 0},
        {QStringLiteral("2147483648"), 0},
        {QStringLiteral("１０５"), 0}, // full-width digits are not decimal digits here
        {std::nullopt, 0},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(ParseNextVmId(ProxmoxNextIdResponse{test.Data}), test.Expected)
            << test.Data.value_or(QStringLiteral("(absent)")).toStdString();
    }
}

TEST(ConsoleProxyTest, PortArrivesAsTextOrNumber)
{
    const auto vnc = ReadFixture<ProxmoxVncProxyResponse>("pve-vncproxy.json");
    ASSERT_TRUE(vnc.Data);
    EXPECT_EQ(ReadConsolePort(vnc.Data->Port), 5900);
    EXPECT_EQ(vnc.Data->Ticket, QStringLiteral("PVEVNC:6553F100::c2lnbmF0dXJl"));
    EXPECT_TRUE(vnc.Data->Cert.has_value());

    const auto term = ReadFixture<ProxmoxTermProxyResponse>("pve-termproxy.json");
    ASSERT_TRUE(term.Data);
    EXPECT_EQ(ReadConsolePort(term.Data->Port), 5901);
    EXPECT_EQ(term.Data->User, QStringLiteral("root@pam"));

    const auto withoutCert = Read<ProxmoxVncProxyResponse>(R"({"data":{"port":5900,"ticket":"t","extra":[1]}})");
    ASSERT_TRUE(withoutCert.Data);
    EXPECT_EQ(*withoutCert.Data, (ProxmoxVncProxyRaw{ParseJsonValue("5900"), QStringLiteral("t"), std::nullopt}));
    EXPECT_EQ(ReadConsolePort(Read<ProxmoxVncProxyResponse>(R"({"data":{}})").Data->Port), std::nullopt);
}

TEST(PrettyPrintJsonTest, GuestConfigurationAsShown)
{
    const auto config = ReadFixture<ProxmoxGuestConfigResponse>("pve-qemu-config.json");
    const QString text = PrettyPrintJson(config.Data);
    const QStringList lines = text.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.first(), QStringLiteral("{"));
    EXPECT_EQ(lines.last(), QStringLiteral("}"));
    EXPECT_TRUE(lines.contains(QStringLiteral(R"(  "cores": 2,)")));
    EXPECT_TRUE(lines.contains(QStringLiteral(R"(  "cpulimit": 1.50,)")));
    EXPECT_TRUE(lines.contains(QStringLiteral(R"(  "memory": "4096",)")));
    EXPECT_TRUE(lines.contains(QStringLiteral(
        R"(  "description": "Web server \u003Cprod\u003E \u0026 \u0022main\u0022 \u002B backup\nOwner: Zo\u00EB",)")));
    EXPECT_TRUE(lines.contains(QStringLiteral(R"(  "vmgenid": "8e1a3c5b-2d4f-4a6b-9c8d-7e6f5a4b3c2d")")));
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
}
