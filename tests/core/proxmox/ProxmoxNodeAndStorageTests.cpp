#include "ProxmoxTestSupport.h"

#include "core/proxmox/ProxmoxNodeStatus.h"
#include "core/proxmox/ProxmoxStorage.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace Tollgard::Core::Proxmox;
using namespace Tollgard::Core::Proxmox::Testing;
using namespace std::chrono_literals;

TEST(MapNodeStatusTest, ProxmoxVeReplyWithLoadAveragesAsTexts)
{
    const ProxmoxNodeStatus status =
        MapNodeStatus(QStringLiteral("pve1"), ReadFixture<ProxmoxStatusResponse>("pve-node-status.json"));
    ProxmoxNodeStatus expected;
    expected.NodeName = QStringLiteral("pve1");
    expected.CpuUsageFraction = 0.0423160173160173;
    expected.MemoryUsedBytes = 12884901888;
    expected.MemoryTotalBytes = 67430035456;
    expected.Uptime = 1234567s;
    expected.LoadAverage1m = 0.52;
    expected.LoadAverage5m = 0.58;
    expected.LoadAverage15m = 0.61;
    expected.CpuCoreCount = 16;
    expected.SwapUsedBytes = 0;
    expected.SwapTotalBytes = 8589930496;
    expected.PveVersion = QStringLiteral("pve-manager/8.2.4/faa83925c9641325");
    expected.IoWaitFraction = 0.00123762376237624;
    EXPECT_EQ(status, expected);
}

TEST(MapNodeStatusTest, BackupServerReplyWithLoadAveragesAsNumbers)
{
    const ProxmoxNodeStatus status =
        MapNodeStatus(QStringLiteral("localhost"), ReadFixture<ProxmoxStatusResponse>("pbs-node-status.json"));
    EXPECT_EQ(status.NodeName, QStringLiteral("localhost"));
    EXPECT_EQ(status.LoadAverage1m, 0.08);
    EXPECT_EQ(status.LoadAverage5m, 0.05);
    EXPECT_EQ(status.LoadAverage15m, 0.01);
    EXPECT_EQ(status.CpuCoreCount, 4);
    EXPECT_EQ(status.MemoryUsedBytes, 4652763136);
    EXPECT_EQ(status.Uptime, 4 * 24h);
    EXPECT_FALSE(status.PveVersion.has_value());
    // A wait figure of 0 is a figure, not an absent one.
    EXPECT_EQ(status.IoWaitFraction, 0.0);
}

TEST(MapNodeStatusTest, MissingFiguresAreZeroButLoadsVersionAndWaitStayAbsent)
{
    ProxmoxNodeStatus expected;
    expected.NodeName = QStringLiteral("asked");
    EXPECT_EQ(MapNodeStatus(QStringLiteral("asked"), Read<ProxmoxStatusResponse>(R"({})")), expected);
    EXPECT_EQ(MapNodeStatus(QStringLiteral("asked"), Read<ProxmoxStatusResponse>(R"({"data":{}})")), expected);

    const ProxmoxNodeStatus partial = MapNodeStatus(
        QStringLiteral("asked"),
        Read<ProxmoxStatusResponse>(
            R"({"data":{"node":"other","cpu":0.5,"memory":{"total":1024},"uptime":93784,"loadavg":[null,"0.58"]}})"));
    EXPECT_EQ(partial.NodeName, QStringLiteral("asked"));
    EXPECT_EQ(partial.CpuUsageFraction, 0.5);
    EXPECT_EQ(partial.MemoryUsedBytes, 0);
    EXPECT_EQ(partial.MemoryTotalBytes, 1024);
    EXPECT_EQ(partial.Uptime, 24h + 2h + 3min + 4s);
    EXPECT_FALSE(partial.LoadAverage1m.has_value());
    EXPECT_EQ(partial.LoadAverage5m, 0.58);
    EXPECT_FALSE(partial.LoadAverage15m.has_value());
    EXPECT_FALSE(partial.IoWaitFraction.has_value());
}

TEST(MapNodeStatusTest, AnUptimeBeyondTheDurationRangeSaturates)
{
    ProxmoxStatusResponse reply{ProxmoxStatusRaw{}};
    reply.Data->Uptime = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(MapNodeStatus(QString(), reply).Uptime, std::chrono::milliseconds::max());
    reply.Data->Uptime = std::numeric_limits<int64_t>::min();
    EXPECT_EQ(MapNodeStatus(QString(), reply).Uptime, std::chrono::milliseconds::min());
}

TEST(LocalClusterNodeTest, TheMemberMarkedLocal)
{
    EXPECT_EQ(LocalClusterNode(ReadFixture<ProxmoxClusterStatusResponse>("pve-cluster-status.json").Data.value()),
              QStringLiteral("pve1"));
    struct Case {
        const char* Json;
        std::optional<QString> Expected;
    };
    const Case cases[] = {
        // A standalone server: its own entry alone.
        {R"([{"type":"node","id":"node/pve","name":"pve","ip":"10.0.0.2","level":"","local":1,"nodeid":0,"online":1}])",
         QStringLiteral("pve")},
        {R"([{"type":"node","name":"a","local":0},{"type":"node","name":"b","local":true}])", QStringLiteral("b")},
        // The cluster's own entry is never a node, whatever it carries.
        {R"([{"type":"cluster","name":"homelab","local":1},{"type":"node","name":"c","local":1}])",
         QStringLiteral("c")},
        {R"([{"type":"node","name":"","local":1},{"type":"node","local":1}])", std::nullopt},
        {R"([{"type":"node","name":"a","local":"1"},{"type":"node","name":"b"}])", std::nullopt},
        {R"([])", std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Json);
        EXPECT_EQ(LocalClusterNode(Read<ProxmoxClusterStatusResponse>("{\"data\":" + QByteArray(test.Json) + '}')
                                       .Data.value_or(QList<ProxmoxClusterStatusEntryRaw>())),
                  test.Expected);
    }
}

TEST(PreferredListedNodeTest, FirstOnlineNodeThenFirstEntry)
{
    EXPECT_EQ(PreferredListedNode(ReadFixture<ProxmoxNodesResponse>("pve-nodes.json").Data.value()),
              QStringLiteral("pve1"));
    const auto node = [](const char* name, std::optional<QString> status) {
        return ProxmoxNodeRaw{QString::fromLatin1(name), std::move(status)};
    };
    EXPECT_EQ(PreferredListedNode(
                  {node("a", QStringLiteral("offline")), node("b", std::nullopt), node("c", QStringLiteral("online"))}),
              QStringLiteral("c"));
    EXPECT_EQ(PreferredListedNode({node("a", QStringLiteral("offline")), node("b", QStringLiteral("Online"))}),
              QStringLiteral("a"));
    EXPECT_EQ(PreferredListedNode({}), std::nullopt);
}

TEST(MapStoragesTest, LeavesOutInactiveStoragesAndKeepsReplyOrder)
{
    EXPECT_EQ(MapStorages(ReadFixture<ProxmoxStorageResponse>("pve-storage.json")),
              (QList<ProxmoxStorageSummary>{
                  {QStringLiteral("local"), 15861726720, 100861726720},
                  {QStringLiteral("local-lvm"), 53687091200, 374538764288},
              }));
    EXPECT_EQ(
        MapStorages(Read<ProxmoxStorageResponse>(
            R"({"data":[{"storage":"a","active":1,"used":5,"total":10},{"storage":"b"},{"storage":"c","active":0},)"
            R"({"storage":"d","active":2,"used":20,"total":10},{"storage":"a","used":-1}]})")),
        (QList<ProxmoxStorageSummary>{
            {QStringLiteral("a"), 5, 10},
            {QStringLiteral("b"), 0, 0},
            {QStringLiteral("d"), 20, 10},
            {QStringLiteral("a"), -1, 0},
        }));
    EXPECT_TRUE(MapStorages(Read<ProxmoxStorageResponse>(R"({})")).isEmpty());
}

TEST(MapDatastoreTest, NameFromTheListAndFiguresFromTheStatus)
{
    const auto list = ReadFixture<PbsDatastoresResponse>("pbs-datastores.json");
    const auto status = ReadFixture<PbsDatastoreStatusResponse>("pbs-datastore-status.json");
    ASSERT_TRUE(list.Data && status.Data);
    EXPECT_EQ(list.Data->size(), 2);
    EXPECT_EQ(MapDatastore(list.Data->first(), *status.Data),
              (ProxmoxStorageSummary{QStringLiteral("store1"), 1502964752384, 4398046511104}));

    const auto partial = Read<PbsDatastoreStatusResponse>(R"({"data":{"used":1000,"avail":500}})");
    ASSERT_TRUE(partial.Data);
    EXPECT_EQ(MapDatastore(PbsDatastoreRaw{QStringLiteral("s")}, *partial.Data),
              (ProxmoxStorageSummary{QStringLiteral("s"), 1000, 0}));
}
