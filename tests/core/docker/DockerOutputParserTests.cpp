#include "core/docker/DockerOutputParser.h"

#include "core/common/Errors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Docker;

namespace {

const QString FullId = QStringLiteral("3f4a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8");
const QString ShortId = FullId.left(12);

QString PsLine(const QString& id, const QString& name, const QString& state, const QString& status)
{
    return QStringLiteral(R"({"Command":"\"/docker-entrypoint.…\"","CreatedAt":"2024-05-02 09:14:07 +0000 UTC",)"
                          R"("ID":"%1","Image":"nginx:1.25","Labels":"maintainer=NGINX","LocalVolumes":"0",)"
                          R"("Mounts":"","Names":"%2","Networks":"bridge","Ports":"0.0.0.0:8080->80/tcp",)"
                          R"("RunningFor":"2 days ago","Size":"0B","State":"%3","Status":"%4"})")
        .arg(id, name, state, status);
}

QString StatsLine(const QString& id, const QString& cpu, const QString& mem, const QString& net, const QString& block)
{
    return QStringLiteral(R"({"BlockIO":"%5","CPUPerc":"%2","Container":"%1","ID":"%1","MemPerc":"1.16%",)"
                          R"("MemUsage":"%3","Name":"web","NetIO":"%4","PIDs":"5"})")
        .arg(id, cpu, mem, net, block);
}

struct Figures {
    std::optional<double> Cpu;
    std::optional<std::int64_t> MemUsed, MemLimit, NetIn, NetOut, BlockRead, BlockWritten;
};

Figures FiguresOf(const DockerContainerSummary& s)
{
    return {s.CpuUsagePercent,  s.MemoryUsageBytes, s.MemoryLimitBytes, s.NetworkReceivedBytes,
            s.NetworkSentBytes, s.BlockReadBytes,   s.BlockWrittenBytes};
}

bool AllFiguresAbsent(const DockerContainerSummary& s)
{
    return !s.CpuUsagePercent && !s.MemoryUsageBytes && !s.MemoryLimitBytes && !s.NetworkReceivedBytes &&
           !s.NetworkSentBytes && !s.BlockReadBytes && !s.BlockWrittenBytes;
}

} // namespace

// A host with containers in every state the CLI reports, listed with full ids
// and sampled with short ones, as `docker ps -a --no-trunc` and
// `docker stats --no-stream` print them.
TEST(DockerOutputParserTest, ReadsListingAndSampleInEveryContainerState)
{
    const QStringList ids{FullId,
                          QStringLiteral("9b8c7d6e5f4a3b2c1d0e9f8a7b6c5d4e3f2a1b0c9d8e7f6a5b4c3d2e1f0a9b8c"),
                          QStringLiteral("aa11bb22cc33dd44ee55ff66aa77bb88cc99dd00ee11ff22aa33bb44cc55dd66"),
                          QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"),
                          QStringLiteral("fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210"),
                          QStringLiteral("1111222233334444555566667777888899990000aaaabbbbccccddddeeeeffff"),
                          QStringLiteral("ffffeeeeddddccccbbbbaaaa0000999988887777666655554444333322221111")};
    const QString listing = PsLine(ids[0], "web", "running", "Up 2 days") + "\r\n" +
                            PsLine(ids[1], "db", "exited", "Exited (0) 3 hours ago") + "\r\n" +
                            PsLine(ids[2], "cache", "paused", "Up 5 minutes (Paused)") + "\r\n" +
                            PsLine(ids[3], "worker", "restarting", "Restarting (1) 4 seconds ago") + "\r\n" +
                            PsLine(ids[4], "fresh", "created", "Created") + "\r\n" +
                            PsLine(ids[5], "broken", "dead", "Dead") + "\r\n" +
                            PsLine(ids[6], "leaving", "removing", "Removal In Progress") + "\r\n";
    const QString sample = StatsLine(ids[0].left(12), "0.05%", "45MiB / 3.84GiB", "231MB / 357MB", "12.6MB / 3.15MB") +
                           "\n" + StatsLine(ids[2].left(12), "0.00%", "12.3MiB / 1.944GiB", "1.2kB / 648B", "0B / 0B") +
                           "\n" + StatsLine(ids[3].left(12), "--", "-- / --", "-- / --", "-- / --") + "\n";

    const auto containers = DockerOutputParser::Parse(listing, sample);

    ASSERT_EQ(containers.size(), 7);
    const DockerContainerState expectedStates[] = {DockerContainerState::Running, DockerContainerState::Exited,
                                                   DockerContainerState::Paused,  DockerContainerState::Restarting,
                                                   DockerContainerState::Unknown, DockerContainerState::Unknown,
                                                   DockerContainerState::Unknown};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(containers[i].Id, ids[i]);
        EXPECT_EQ(containers[i].State, expectedStates[i]) << i;
        EXPECT_EQ(containers[i].Image, "nginx:1.25");
    }
    EXPECT_EQ(containers[0].Name, "web");
    EXPECT_EQ(containers[1].StatusText, "Exited (0) 3 hours ago");

    const DockerContainerSummary& web = containers[0];
    EXPECT_EQ(web.CpuUsagePercent, 0.05);
    EXPECT_EQ(web.MemoryUsageBytes, 47185920);
    EXPECT_EQ(web.MemoryLimitBytes, static_cast<std::int64_t>(3.84 * 1073741824.0));
    EXPECT_EQ(web.NetworkReceivedBytes, 231000000);
    EXPECT_EQ(web.NetworkSentBytes, 357000000);
    EXPECT_EQ(web.BlockReadBytes, 12600000);
    EXPECT_EQ(web.BlockWrittenBytes, 3150000);

    const DockerContainerSummary& cache = containers[2];
    EXPECT_EQ(cache.CpuUsagePercent, 0.0);
    EXPECT_EQ(cache.MemoryUsageBytes, 12897484);
    EXPECT_EQ(cache.MemoryLimitBytes, 2087354105);
    EXPECT_EQ(cache.NetworkReceivedBytes, 1200);
    EXPECT_EQ(cache.NetworkSentBytes, 648);
    EXPECT_EQ(cache.BlockReadBytes, 0);

    // A sample row of dashes matches but reads no figure.
    EXPECT_TRUE(AllFiguresAbsent(containers[3]));
    EXPECT_TRUE(AllFiguresAbsent(containers[1]));
}

TEST(DockerOutputParserTest, ListingFallbacks)
{
    const QString listing = QStringLiteral(R"({"ID":"abc123"})") + "\n" +
                            R"({"ID":"def456","Names":"//proxy","Image":null,"State":"  RUNNING "})" + "\n" +
                            R"({"ID":"aaa111","Names":""})" + "\n" + R"({"Names":"no-id","State":"running"})" + "\n" +
                            R"({"ID":"","Names":"empty-id"})" + "\n" + "null\n" +
                            R"({"ID":"bbb222","State":"exploded","Unknown":"x"})";

    const auto containers = DockerOutputParser::Parse(listing, QString());

    ASSERT_EQ(containers.size(), 4);
    EXPECT_EQ(containers[0],
              (DockerContainerSummary{"abc123", "abc123", "unknown", DockerContainerState::Unknown, ""}));
    EXPECT_EQ(containers[1].Name, "proxy");
    EXPECT_EQ(containers[1].Image, "unknown");
    EXPECT_EQ(containers[1].State, DockerContainerState::Running);
    EXPECT_EQ(containers[2].Name, "");
    EXPECT_EQ(containers[3].State, DockerContainerState::Unknown);
    for (const auto& c : containers) {
        EXPECT_TRUE(AllFiguresAbsent(c));
    }
}

TEST(DockerOutputParserTest, BlankOutputsGiveNoContainers)
{
    EXPECT_TRUE(DockerOutputParser::Parse(QString(), QString()).isEmpty());
    EXPECT_TRUE(DockerOutputParser::Parse(" \n\r\n\t\n", "\n\n").isEmpty());
}

TEST(DockerOutputParserTest, JoinsSampleRowsById)
{
    struct Case {
        const char* Name;
        QString ListingId;
        QStringList SampleLines;
        std::optional<double> ExpectedCpu;
    };
    const QString upper = FullId.toUpper();
    const Case cases[] = {
        {"full listing id, short sample id", FullId, {StatsLine(ShortId, "1%", "", "", "")}, 1},
        {"short listing id, full sample id", ShortId, {StatsLine(FullId, "2%", "", "", "")}, 2},
        {"equal ids", ShortId, {StatsLine(ShortId, "3%", "", "", "")}, 3},
        {"ids differing in letter case", FullId, {StatsLine(upper.left(12), "4%", "", "", "")}, std::nullopt},
        {"first matching row wins",
         FullId,
         {StatsLine("0000", "9%", "", "", ""), StatsLine(ShortId, "5%", "", "", ""),
          StatsLine(FullId, "6%", "", "", "")},
         5},
        {"empty id, container prefix",
         FullId,
         {QStringLiteral(R"({"ID":"","Container":"%1","CPUPerc":"7%"})").arg(ShortId)},
         7},
        {"container given as a name joins no hexadecimal id",
         FullId,
         {QStringLiteral(R"({"Container":"web","CPUPerc":"8%"})")},
         std::nullopt},
        {"row without id or container is ignored",
         FullId,
         {QStringLiteral(R"({"Name":"web","CPUPerc":"8%"})"), StatsLine(ShortId, "10%", "", "", "")},
         10},
    };
    for (const Case& c : cases) {
        const auto containers = DockerOutputParser::Parse(
            QStringLiteral(R"({"ID":"%1","Names":"web"})").arg(c.ListingId), c.SampleLines.join(u'\n'));
        ASSERT_EQ(containers.size(), 1) << c.Name;
        EXPECT_EQ(containers[0].CpuUsagePercent, c.ExpectedCpu) << c.Name;
    }

    // A name in the sample joins a listing id that begins with that name.
    const auto byName = DockerOutputParser::Parse(R"({"ID":"web-1"})", R"({"Container":"web","CPUPerc":"1.5%"})");
    EXPECT_EQ(byName[0].CpuUsagePercent, 1.5);
}

TEST(DockerOutputParserTest, ReadsStatisticsFigures)
{
    struct Case {
        const char* Cpu;
        const char* Memory;
        const char* Network;
        const char* Block;
        Figures Expected;
    };
    constexpr std::int64_t MiB = 1048576;
    const Case cases[] = {
        {"0.00%", "12.3MiB / 1.944GiB", "1.2kB / 648B", "0B / 0B", {0.0, 12897484, 2087354105, 1200, 648, 0, 0}},
        {"150.5%", "1.5 MB / 2GB", "1.5 MB / 0B", "-- / --", {150.5, 1572864, 2147483648, 1500000, 0, {}, {}}},
        {"--", "5MiB / ", "1KiB / 1KiB", "2PB / 2PB", {{}, 5 * MiB, {}, {}, {}, {}, {}}},
        {"", "1,5MB / 1,5MB", "no slash", "1TB / 1TiB", {{}, {}, {}, {}, {}, 1000000000000, {}}},
        {" 2.5 %", "1KB/1kib", "1.5MB / 2.5 GB", "4kB / 8kB / 9kB", {2.5, 1024, 1024, 1500000, 2500000000, 4000, {}}},
        {"12", "1.2.3MiB / .5KiB", "5 B / 5\tB", "1e3B / +1B", {{}, {}, 512, 5, 5, {}, {}}},
        {"-1.5e1%", "1MiB\n / 2MiB", "B / 1", "٣MB / 3MB", {-15.0, MiB, 2 * MiB, {}, {}, {}, 3000000}},
        {"NaN%", "", "", "", {}},
        {"Infinity%",
         "8388608TiB / 8388607TiB",
         "9300000TB / 9000000TB",
         "",
         {{}, {}, 8388607LL * 1099511627776LL, {}, 9000000000000000000LL, {}, {}}},
        {"1e999%", "99999999999999999999999999999999999999999B / 0.0000001B", "", "", {{}, {}, 0, {}, {}, {}, {}}},
    };
    for (const Case& c : cases) {
        const QString sample =
            QStringLiteral(R"({"ID":"c1","CPUPerc":"%1","MemUsage":"%2","NetIO":"%3","BlockIO":"%4"})")
                .arg(c.Cpu, QString(c.Memory).replace("\n", "\\n").replace("\t", "\\t"),
                     QString(c.Network).replace("\t", "\\t"), c.Block);
        const auto containers = DockerOutputParser::Parse(R"({"ID":"c1"})", sample);
        ASSERT_EQ(containers.size(), 1) << sample.toStdString();
        const Figures got = FiguresOf(containers[0]);
        const std::string where = sample.toStdString();
        EXPECT_EQ(got.Cpu, c.Expected.Cpu) << where;
        EXPECT_EQ(got.MemUsed, c.Expected.MemUsed) << where;
        EXPECT_EQ(got.MemLimit, c.Expected.MemLimit) << where;
        EXPECT_EQ(got.NetIn, c.Expected.NetIn) << where;
        EXPECT_EQ(got.NetOut, c.Expected.NetOut) << where;
        EXPECT_EQ(got.BlockRead, c.Expected.BlockRead) << where;
        EXPECT_EQ(got.BlockWritten, c.Expected.BlockWritten) << where;
    }
}

TEST(DockerOutputParserTest, SizesToleratesOneFinalLineFeed)
{
    EXPECT_EQ(DockerOutputParser::ParseBinarySize(u"2KiB\n"), 2048);
    EXPECT_EQ(DockerOutputParser::ParseBinarySize(u"2KiB\n\n"), std::nullopt);
    EXPECT_EQ(DockerOutputParser::ParseDecimalSize(u"7"), std::nullopt);
    EXPECT_EQ(DockerOutputParser::ParseDecimalSize(u" 7B"), std::nullopt);
}

TEST(DockerOutputParserTest, MalformedLinesFailTheWholeParse)
{
    const QString good = PsLine(FullId, "web", "running", "Up");
    const QString cases[][2] = {
        {"WARNING: Error loading config file: /root/.docker/config.json: permission denied\n" + good, ""},
        {good + "\n" + good.left(40), ""},
        {R"({"ID":"abc","State":1})", ""},
        {R"({"ID":["abc"]})", ""},
        {"[" + good + "]", ""},
        {good, R"({"ID":"abc","CPUPerc":0.5})"},
        {good, "\"just a string\""},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(DockerOutputParser::Parse(c[0], c[1]), FormatError) << c[0].toStdString() << c[1].toStdString();
    }
}
