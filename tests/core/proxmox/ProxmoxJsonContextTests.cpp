#include "ProxmoxTestSupport.h"

#include "core/proxmox/ProxmoxJsonContext.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Proxmox;
using namespace Tollgard::Core::Proxmox::Testing;

namespace {

struct ErrorCase {
    const char* Json;
    const char* ExpectedInMessage;
};

struct MemberCase {
    const char* Members; // the rest of a list entry
    bool Reads;
};

// Reads each case as the only entry of a list reply: it reads, or it fails
// naming the entry and the reason.
template<class TResponse, std::size_t N>
void ExpectEntryReads(const char* entryStart, const MemberCase (&cases)[N], const char* reason)
{
    for (const MemberCase& test : cases) {
        const std::string json = std::string(entryStart) + test.Members + "}]}";
        SCOPED_TRACE(json);
        if (test.Reads) {
            EXPECT_TRUE(Read<TResponse>(json).Data);
        } else {
            const QString message = ReadError<TResponse>(json);
            EXPECT_TRUE(message.contains(QStringLiteral("$.data[0].")) && message.contains(QString::fromUtf8(reason)))
                << message.toStdString();
        }
    }
}

} // namespace

TEST(ProxmoxJsonContextTest, EnvelopeWithoutDataReadsWithDataAbsent)
{
    for (const char* json : {R"({})", R"({"data":null})", R"({"total":0,"success":1})"}) {
        SCOPED_TRACE(json);
        EXPECT_FALSE(Read<ProxmoxNodesResponse>(json).Data.has_value());
        EXPECT_FALSE(Read<ProxmoxStatusResponse>(json).Data.has_value());
        EXPECT_FALSE(Read<ProxmoxNextIdResponse>(json).Data.has_value());
    }
    EXPECT_EQ(Read<ProxmoxGuestConfigResponse>(R"({})").Data.Kind, JsonKind::Undefined);
    EXPECT_EQ(Read<ProxmoxGuestConfigResponse>(R"({"data":null})").Data.Kind, JsonKind::Null);
}

TEST(ProxmoxJsonContextTest, BodyThatIsJsonNullReadsAsNothing)
{
    EXPECT_FALSE(ProxmoxJsonContext::Read<ProxmoxNodesResponse>(" null\n").has_value());
    EXPECT_FALSE(ProxmoxJsonContext::Read<ProxmoxUpidResponse>("null").has_value());
}

TEST(ProxmoxJsonContextTest, UnknownMembersAreSkippedWhateverTheyHold)
{
    const auto reply = Read<ProxmoxNodesResponse>(
        R"({"errors":{"a":[1,{"b":[[],{}]},"c"]},"data":[{"weird":[1,2,{"x":null}],"node":"pve1","Status":"online",)"
        R"("cpu":0.25,"extra":{"status":"nested, not read"}}],"z":true})");
    ASSERT_TRUE(reply.Data.has_value());
    ASSERT_EQ(reply.Data->size(), 1);
    const ProxmoxNodeRaw& node = reply.Data->first();
    EXPECT_EQ(node.Node, QStringLiteral("pve1"));
    EXPECT_EQ(node.Cpu, 0.25);
    // Keys match letter case exactly: "Status" is not "status".
    EXPECT_FALSE(node.Status.has_value());
    EXPECT_FALSE(Read<ProxmoxNodesResponse>(R"({"Data":[{"node":"pve1"}]})").Data.has_value());
    // A repeated key replaces what came before, parsed values included.
    EXPECT_EQ(Read<ProxmoxNodesResponse>(R"({"data":[{"node":"a","node":"b"}]})").Data->first().Node,
              QStringLiteral("b"));
    EXPECT_EQ(Read<ProxmoxGuestConfigResponse>(R"({"data":{"a":1},"data":[2]})").Data, ParseJsonValue("[2]"));
    EXPECT_EQ(Read<ProxmoxGuestConfigResponse>(R"({"data":{"a":1},"data":{"b":2}})").Data,
              ParseJsonValue(R"({"b":2})"));
    EXPECT_EQ(Read<ProxmoxGuestConfigResponse>(R"({"data":[1],"data":3})").Data, ParseJsonValue("3"));
    // An escaped key is matched by what it spells.
    EXPECT_TRUE(Read<ProxmoxNodesResponse>(R"({"\u0064ata":[]})").Data.has_value());
}

TEST(ProxmoxJsonContextTest, RequiredMembersMustBePresentAndNotNull)
{
    struct Case {
        std::function<QString()> ReadError;
        const char* Path;
    };
    const Case cases[] = {
        {[] { return ReadError<ProxmoxNodesResponse>(R"({"data":[{"node":"a"},{"status":"online"}]})"); },
         "$.data[1].node"},
        {[] { return ReadError<ProxmoxNodesResponse>(R"({"data":[{"node":null}]})"); }, "$.data[0].node"},
        {[] { return ReadError<ProxmoxStorageResponse>(R"({"data":[{"used":1}]})"); }, "$.data[0].storage"},
        {[] { return ReadError<PbsDatastoresResponse>(R"({"data":[{"store":"a"},{"comment":"b"}]})"); },
         "$.data[1].store"},
        {[] { return ReadError<ProxmoxTasksResponse>(R"({"data":[{"starttime":1}]})"); }, "$.data[0].upid"},
        {[] { return ReadError<ProxmoxTasksResponse>(R"({"data":[{"upid":null,"starttime":1}]})"); }, "$.data[0].upid"},
        {[] { return ReadError<ProxmoxDisksResponse>(R"({"data":[{"devpath":"/dev/sda"},{"model":"x"}]})"); },
         "$.data[1].devpath"},
        {[] { return ReadError<ProxmoxDisksResponse>(R"({"data":[{"devpath":null}]})"); }, "$.data[0].devpath"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Path);
        const QString message = test.ReadError();
        EXPECT_TRUE(message.contains(QString::fromUtf8(test.Path))) << message.toStdString();
    }
    // A partition nested in a disk requires nothing.
    EXPECT_TRUE(Read<ProxmoxDisksResponse>(R"({"data":[{"devpath":"/dev/sda","partitions":[{}]}]})").Data);
}

TEST(ProxmoxJsonContextTest, IntegerMembersTakeOnlyWholeNumbersInRange)
{
    const MemberCase cases[] = {
        {R"("used":9223372036854775807)", true},
        {R"("used":-9223372036854775808)", true},
        {R"("used":9223372036854775808)", false},
        {R"("used":-9223372036854775809)", false},
        {R"("used":18446744073709551616)", false},
        {R"("used":1.0)", false},
        {R"("used":1e3)", false},
        {R"("used":"123")", false},
        {R"("used":true)", false},
        {R"("used":[1])", false},
        {R"("used":{})", false},
        {R"("active":2147483647)", true},
        {R"("active":-2147483648)", true},
        {R"("active":2147483648)", false},
        {R"("active":-2147483649)", false},
        {R"("active":-0)", true},
    };
    ExpectEntryReads<ProxmoxStorageResponse>(R"({"data":[{"storage":"s",)", cases, "whole number");
    const auto storage = Read<ProxmoxStorageResponse>(
        R"({"data":[{"storage":"s","used":-9223372036854775808,"total":9223372036854775807,"active":-0}]})");
    ASSERT_TRUE(storage.Data);
    EXPECT_EQ(storage.Data->first().Used, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(storage.Data->first().Total, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(storage.Data->first().Active, 0);
}

TEST(ProxmoxJsonContextTest, OtherMembersTakeOnlyTheirJsonType)
{
    const ErrorCase cases[] = {
        {R"({"data":[{"node":"a","cpu":"0.5"}]})", "$.data[0].cpu: expected a number"},
        {R"({"data":[{"node":"a","cpu":null,"status":1}]})", "$.data[0].status: expected a text"},
        {R"({"data":[{"node":7}]})", "$.data[0].node: expected a text"},
        {R"({"data":{"node":"a"}})", "$.data: expected a list"},
        {R"({"data":["pve1"]})", "$.data[0]: expected an object"},
        {R"({"data":[null]})", "$.data[0]: a value is required here, not null"},
        {R"([])", "$: expected an object"},
        {R"("data")", "$: expected an object"},
    };
    for (const ErrorCase& test : cases) {
        SCOPED_TRACE(test.Json);
        const QString message = ReadError<ProxmoxNodesResponse>(test.Json);
        EXPECT_TRUE(message.contains(QString::fromUtf8(test.ExpectedInMessage))) << message.toStdString();
    }
    EXPECT_TRUE(
        ReadError<ProxmoxStatusResponse>(R"({"data":{"memory":[]}})").contains(QStringLiteral("$.data.memory")));
    // Doubles take integers too.
    const auto nodes = Read<ProxmoxNodesResponse>(R"({"data":[{"node":"a","cpu":1},{"node":"b","cpu":-0}]})");
    ASSERT_TRUE(nodes.Data);
    EXPECT_EQ(nodes.Data->at(0).Cpu, 1.0);
    EXPECT_EQ(nodes.Data->at(1).Cpu, 0.0);
}

TEST(ProxmoxJsonContextTest, NumbersThatAreNotOptionalAreZeroWhenMissingAndRefuseNull)
{
    const auto guests = Read<ProxmoxGuestsResponse>(R"({"data":[{"name":"no id"}]})");
    ASSERT_TRUE(guests.Data);
    EXPECT_EQ(guests.Data->first().VmId, 0);
    EXPECT_TRUE(
        ReadError<ProxmoxGuestsResponse>(R"({"data":[{"vmid":null}]})").contains(QStringLiteral("$.data[0].vmid")));

    const auto tasks = Read<ProxmoxTasksResponse>(R"({"data":[{"upid":"UPID:x","endtime":null}]})");
    ASSERT_TRUE(tasks.Data);
    EXPECT_EQ(tasks.Data->first().StartTime, 0);
    EXPECT_FALSE(tasks.Data->first().EndTime.has_value());
    EXPECT_TRUE(ReadError<ProxmoxTasksResponse>(R"({"data":[{"upid":"UPID:x","starttime":null}]})")
                    .contains(QStringLiteral("$.data[0].starttime")));
}

TEST(ProxmoxJsonContextTest, TaskTimesOutsideTheYears1To9999FailTheRead)
{
    const MemberCase cases[] = {
        {R"("starttime":253402300799,"endtime":253402300799)", true},
        {R"("starttime":-62135596800)", true},
        {R"("starttime":253402300800)", false},
        {R"("starttime":-62135596801)", false},
        {R"("starttime":9223372036854775807)", false},
        {R"("starttime":1,"endtime":-9223372036854775808)", false},
    };
    ExpectEntryReads<ProxmoxTasksResponse>(R"({"data":[{"upid":"UPID:n",)", cases, "years 1 to 9999");
}

// A container with a CPU limit reports that limit as its CPU count, which
// may be a fraction: it counts as the whole CPUs the limit needs.
TEST(ProxmoxJsonContextTest, AGuestsFractionalCpuCountRoundsUp)
{
    struct Case {
        QByteArray Cpus;
        int32_t Expected;
    };
    for (const Case& c :
         {Case{"4", 4}, Case{"1.5", 2}, Case{"0.25", 1}, Case{"2.0", 2}, Case{"1e1", 10}, Case{"0", 0}}) {
        const auto status = Read<ProxmoxGuestStatusResponse>(R"({"data":{"status":"running","cpus":)" + c.Cpus + "}}");
        ASSERT_TRUE(status.Data) << c.Cpus.data();
        EXPECT_EQ(status.Data->Cpus, c.Expected) << c.Cpus.data();
    }
    for (const QByteArray cpus : {"2147483647.5", "1e400", "\"2\""}) {
        EXPECT_FALSE(ReadError<ProxmoxGuestStatusResponse>(R"({"data":{"cpus":)" + cpus + "}}").isEmpty());
    }
    // A node's CPU count stays a whole number.
    EXPECT_FALSE(ReadError<ProxmoxStatusResponse>(R"({"data":{"cpuinfo":{"cpus":1.5}}})").isEmpty());
}

// Proxmox VE before 8.2 sends a container's id as a numeric string in the
// container list; only digits within range read as the id.
TEST(ProxmoxJsonContextTest, AGuestIdMayComeAsItsDigits)
{
    const auto older = Read<ProxmoxGuestsResponse>(Fixture("pve7-lxc-list.json"));
    ASSERT_TRUE(older.Data);
    ASSERT_EQ(older.Data->size(), 2);
    EXPECT_EQ((*older.Data)[0].VmId, 101);
    EXPECT_EQ((*older.Data)[1].VmId, 105);

    EXPECT_EQ(Read<ProxmoxGuestsResponse>(R"({"data":[{"vmid":"2147483647"}]})").Data->first().VmId, 2147483647);
    for (const QByteArray vmid : {"\"\"", "\"-1\"", "\"1e3\"", "\" 101\"", "\"101 \"", "\"0x65\"", "\"2147483648\"",
                                  "\"99999999999\"", "\"10.5\"", "true", "-1.5"}) {
        EXPECT_FALSE(ReadError<ProxmoxGuestsResponse>(R"({"data":[{"vmid":)" + vmid + "}]}").isEmpty()) << vmid.data();
    }
}

TEST(ProxmoxJsonContextTest, BodiesThatAreNotStandardJsonFailWithTheReadersMessage)
{
    const char* bodies[] = {
        "",
        "{",
        R"({"x":[1,]})",
        R"({"x":1,})",
        "/* comment */ {}",
        R"({"data":"ok"} {})",
        R"({'data':1})",
        R"({"data":NaN})",
        "{\"data\":\"\xff\xfe\"}",
        R"({"data":"\ud800"})",
        R"({"x":1e400})",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        const QString message = ReadError<ProxmoxNextIdResponse>(body);
        EXPECT_TRUE(message.startsWith(QStringLiteral("The reply is not valid JSON: "))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("json.exception")));
    }
}

TEST(ProxmoxJsonContextTest, ReaderMessagesDoNotQuoteTheReply)
{
    // A reply cut off inside a login ticket, or broken right after one, must
    // not put the ticket into a failure message that the pages show.
    const char* bodies[] = {
        R"({"data":{"ticket":"PVE:root@pam:SECRETTICKET)",
        R"({"data":{"ticket":"PVE:root@pam:SECRETTICKET" "x"}})",
        R"({"data":{"ticket":SECRETTICKET}})",
        "{\"data\":{\"ticket\":\"SECRETTICKET\x01\"}}",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        const QString message = ReadError<ProxmoxTicketResponse>(body);
        EXPECT_TRUE(message.startsWith(QStringLiteral("The reply is not valid JSON: "))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("SECRET"))) << message.toStdString();
    }
}

TEST(ProxmoxJsonContextTest, NestingIsLimitedTo64Levels)
{
    const auto nested = [](int depth) {
        // The reply object is the first level; the rest sit in a skipped member.
        return QByteArray(R"({"x":)") + QByteArray(depth - 1, '[') + QByteArray(depth - 1, ']') + "}";
    };
    EXPECT_FALSE(Read<ProxmoxNodesResponse>(nested(64)).Data);
    EXPECT_TRUE(ReadError<ProxmoxNodesResponse>(nested(65)).contains(QStringLiteral("64 levels")));
    EXPECT_TRUE(ReadError<ProxmoxGuestConfigResponse>(QByteArray(R"({"data":)") + QByteArray(100000, '['))
                    .contains(QStringLiteral("64 levels")));
}

TEST(ProxmoxJsonContextTest, EveryFixtureReadsWithItsEnvelope)
{
    struct Case {
        const char* Fixture;
        std::function<bool(const QByteArray&)> ReadsData;
    };
    const auto reads = [](auto envelope) {
        return [](const QByteArray& body) { return static_cast<bool>(Read<decltype(envelope)>(body).Data); };
    };
    const Case cases[] = {
        {"pve-nodes.json", reads(ProxmoxNodesResponse{})},
        {"pve-cluster-status.json", reads(ProxmoxClusterStatusResponse{})},
        {"pve-node-status.json", reads(ProxmoxStatusResponse{})},
        {"pbs-node-status.json", reads(ProxmoxStatusResponse{})},
        {"pve-version.json", reads(ProxmoxVersionResponse{})},
        {"pbs-version.json", reads(ProxmoxVersionResponse{})},
        {"pve-storage.json", reads(ProxmoxStorageResponse{})},
        {"pbs-datastores.json", reads(PbsDatastoresResponse{})},
        {"pbs-datastore-status.json", reads(PbsDatastoreStatusResponse{})},
        {"pve-tasks.json", reads(ProxmoxTasksResponse{})},
        {"pbs-tasks.json", reads(ProxmoxTasksResponse{})},
        {"pve-task-log.json", reads(ProxmoxTaskLogResponse{})},
        {"pve-disks.json", reads(ProxmoxDisksResponse{})},
        {"pbs-disks.json", reads(ProxmoxDisksResponse{})},
        {"pve-disk-smart-ata.json", reads(ProxmoxDiskSmartResponse{})},
        {"pve-disk-smart-nvme.json", reads(ProxmoxDiskSmartResponse{})},
        {"pbs-disk-smart.json", reads(ProxmoxDiskSmartResponse{})},
        {"pve-qemu-list.json", reads(ProxmoxGuestsResponse{})},
        {"pve-lxc-list.json", reads(ProxmoxGuestsResponse{})},
        {"pve7-lxc-list.json", reads(ProxmoxGuestsResponse{})},
        {"pve-qemu-status.json", reads(ProxmoxGuestStatusResponse{})},
        {"pve-lxc-status.json", reads(ProxmoxGuestStatusResponse{})},
        {"pve-lxc-interfaces.json", reads(ProxmoxLxcInterfacesResponse{})},
        {"pve-qemu-agent-network.json", reads(ProxmoxQemuAgentNetworkResponse{})},
        {"pve-qemu-agent-unsupported.json", reads(ProxmoxQemuAgentNetworkResponse{})},
        {"pve-nextid.json", reads(ProxmoxNextIdResponse{})},
        {"pve-vncproxy.json", reads(ProxmoxVncProxyResponse{})},
        {"pve-termproxy.json", reads(ProxmoxTermProxyResponse{})},
        {"pve-ticket.json", reads(ProxmoxTicketResponse{})},
        {"pve-upid.json", reads(ProxmoxUpidResponse{})},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Fixture);
        EXPECT_TRUE(test.ReadsData(Fixture(test.Fixture)));
    }
}

TEST(ProxmoxJsonContextTest, LoginTicketAndActionRepliesReadTheirTexts)
{
    const auto ticket = ReadFixture<ProxmoxTicketResponse>("pve-ticket.json");
    ASSERT_TRUE(ticket.Data);
    EXPECT_EQ(ticket.Data->Ticket, QStringLiteral("PVE:root@pam:6553F100::dGlja2V0c2lnbmF0dXJl"));
    EXPECT_EQ(ticket.Data->CsrfPreventionToken, QStringLiteral("6553F100:Y2NzcmZ0b2tlbnNpZ25hdHVyZQ"));
    EXPECT_EQ(ticket.Data->Username, QStringLiteral("root@pam"));
    EXPECT_EQ(ReadFixture<ProxmoxUpidResponse>("pve-upid.json").Data,
              QStringLiteral("UPID:pve1:0012D000:0ABD0000:65532D00:qmstart:100:root@pam:"));
}
