#include "core/host/ProcessInfo.h"
#include "core/host/WindowsHostStats.h"

#include "core/common/Errors.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Host;
using namespace std::chrono_literals;

namespace Tollgard::Core::Host {
void PrintTo(const ProcessInfo& p, std::ostream* os)
{
    *os << p.Pid << " '" << p.Name.toStdString() << "' " << p.User.toStdString() << " " << p.CpuPercent << " "
        << p.MemoryBytes;
}
} // namespace Tollgard::Core::Host

TEST(ProcessListParserTest, ReadsPsLinesAndSkipsWhatIsNotAProcess)
{
    const QString text = QStringLiteral("    PID %CPU   RSS USER     COMMAND\r\n"
                                        "  1234  12.5  2048  www-data  nginx:  worker  process\r\n"
                                        "\r\n"
                                        "     1   0.0  9216 root     /sbin/init splash\n"
                                        "    77   x    y    alice    bash\n"
                                        "    78   1.0  10   bob\n"
                                        "   abc   1.0  10   bob      sh\n"
                                        "    79\t1.0  10   bob      sh\n");
    const QList<ProcessInfo> expected = {
        {1234, QStringLiteral("nginx: worker process"), QStringLiteral("www-data"), 12.5, 2097152},
        {1, QStringLiteral("/sbin/init splash"), QStringLiteral("root"), 0.0, 9437184},
        {77, QStringLiteral("bash"), QStringLiteral("alice"), 0.0, 0},
    };
    EXPECT_EQ(ProcessListParser::Parse(text), expected);
    EXPECT_TRUE(ProcessListParser::Parse(u"").isEmpty());
}

TEST(WindowsProcessListParserTest, MapsRowsAndClampsCpu)
{
    const auto rows = WindowsProcessListParser::Parse(QStringLiteral(
        R"( [{"ProcessId":4,"Name":"System","CpuPercent":250,"WorkingSetBytes":4194304},)"
        R"({"ProcessId":8,"Name":null,"CpuPercent":-1,"Extra":"x"},{"ProcessId":9,"CpuPercent":12.5}] )"));
    const QList<ProcessInfo> expected = {{4, QStringLiteral("System"), QString(), 100, 4194304},
                                         {8, QString(), QString(), 0, 0},
                                         {9, QString(), QString(), 12.5, 0}};
    EXPECT_EQ(rows, expected);
    EXPECT_TRUE(WindowsProcessListParser::Parse(QStringLiteral("null")).isEmpty());
    EXPECT_TRUE(WindowsProcessListParser::Parse(QStringLiteral("[]\r\n")).isEmpty());
    for (const char* bad : {"", "{\"ProcessId\":4}", "Warning\n[]", "[] x", "[{\"ProcessId\":\"4\"}]",
                            "[{\"ProcessId\":4.5}]", "[{\"ProcessId\":4,\"Name\":3}]", "[{\"WorkingSetBytes\":null}]",
                            "[{\"ProcessId\":2147483648}]", "[1]", "[{\"ProcessId\":4,}]"}) {
        EXPECT_THROW(WindowsProcessListParser::Parse(QString::fromUtf8(bad)), FormatError) << bad;
    }
}

TEST(WindowsHostStatsParserTest, MapsTheObjectIntoHostStats)
{
    const auto raw = WindowsHostStatsParser::Parse(QStringLiteral(
        R"({"CoreCount":4,"CpuModel":"Intel(R) Xeon(R) Silver 4210","UptimeSeconds":100.25,"MemTotalKb":16777216,)"
        R"("MemFreeKb":4194304,"PageFileTotalMb":2048,"DiskTotalBytes":1000,"DiskFreeBytes":400,"CpuTotalPercent":105,)"
        R"("PerCorePercent":[-1,50,250],"CpuUserPercent":-3,"CpuSystemPercent":7.5,"PageFileUsagePercent":25,)"
        R"("DiskReadBytesPerSec":1.5,"DiskWriteBytesPerSec":2.5,"DiskReadsPerSec":3,"DiskWritesPerSec":4,)"
        R"("DiskReadSecPerOp":0.004,"DiskWriteSecPerOp":0.0005,"ProcessorQueueLength":2,"NetBytesReceivedPerSec":10,)"
        R"("NetBytesSentPerSec":20,"NetTotalReceivedBytes":30,"NetTotalSentBytes":40,"DiskTotalReadBytes":50,)"
        R"("DiskTotalWriteBytes":60,"Unknown":{"x":[1,2]}})"));
    const HostSystemStats s = WindowsHostStatsParser::ToStats(raw);
    EXPECT_EQ(s.CpuCoreCount, 4);
    EXPECT_EQ(s.CpuModelName, QStringLiteral("Intel(R) Xeon(R) Silver 4210"));
    EXPECT_EQ(s.Uptime, 100250ms);
    EXPECT_EQ(s.MemoryTotalBytes, 17179869184);
    EXPECT_EQ(s.MemoryUsedBytes, 17179869184 - 4294967296);
    EXPECT_EQ(s.MemoryFreeBytes, 4294967296);
    EXPECT_EQ(s.SwapTotalBytes, 2147483648);
    EXPECT_EQ(s.SwapUsedBytes, 536870912);
    EXPECT_EQ(s.DiskUsedBytes, 600);
    EXPECT_EQ(s.CpuUsagePercent, 100);
    EXPECT_EQ(s.PerCoreCpuUsagePercent, (QList<double>{0, 50, 100}));
    EXPECT_EQ(s.CpuUserPercent, 0);
    EXPECT_EQ(s.CpuSystemPercent, 7.5);
    EXPECT_DOUBLE_EQ(s.DiskReadLatencyMs, 4);
    EXPECT_DOUBLE_EQ(s.DiskWriteLatencyMs, 0.5);
    EXPECT_EQ(s.DiskReadIops, 3);
    EXPECT_EQ(s.NetworkSendBytesPerSecond, 20);
    EXPECT_EQ(s.DiskTotalWriteBytes, 60);
    EXPECT_EQ(s.MemoryCachedBytes, 0);
    EXPECT_EQ(s.LoadAverage1Min, 0);
}

TEST(WindowsHostStatsParserTest, EdgesOfTheMapping)
{
    const auto map = [](const char* json) {
        return WindowsHostStatsParser::ToStats(WindowsHostStatsParser::Parse(QString::fromUtf8(json)));
    };
    const auto sparse = map(R"({"coreCount":8,"MemTotalKb":10,"MemFreeKb":20,"DiskTotalBytes":5,"DiskFreeBytes":9,)"
                            R"("PageFileTotalMb":2048,"PageFileUsagePercent":150,"CpuModel":null})");
    EXPECT_EQ(sparse.CpuCoreCount, 0);
    EXPECT_EQ(sparse.CpuModelName, QString());
    EXPECT_TRUE(sparse.PerCoreCpuUsagePercent.isEmpty());
    EXPECT_EQ(sparse.MemoryUsedBytes, 0);
    EXPECT_EQ(sparse.DiskUsedBytes, 0);
    EXPECT_EQ(sparse.SwapUsedBytes, sparse.SwapTotalBytes);

    EXPECT_THROW(WindowsHostStatsParser::Parse(QStringLiteral(" null ")), InvalidOperationError);
    for (const char* bad : {"", "WARNING: x\n{}", "{} {}", "[]", "{\"CoreCount\":\"4\"}", "{\"CoreCount\":4.0}",
                            "{\"MemTotalKb\":1e3}", "{\"CpuTotalPercent\":null}", "{\"PerCorePercent\":[1,null]}",
                            "{\"CoreCount\":4 /* c */}", "{\"CpuTotalPercent\":1e999}"}) {
        EXPECT_THROW(WindowsHostStatsParser::Parse(QString::fromUtf8(bad)), FormatError) << bad;
    }
}

TEST(LoadAverageAccumulatorTest, SmoothsOverRealElapsedTime)
{
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    LoadAverageAccumulator a;
    EXPECT_EQ(a.Update(4, t0), std::make_tuple(4.0, 4.0, 4.0));
    const auto [one, five, fifteen] = a.Update(0, t0.addSecs(60));
    EXPECT_NEAR(one, 1.4715, 1e-4);
    EXPECT_NEAR(five, 3.2749, 1e-4);
    EXPECT_NEAR(fifteen, 3.7420, 1e-4);

    LoadAverageAccumulator b;
    b.Update(2, t0);
    const auto [b1, b5, b15] = b.Update(6, t0.addSecs(30));
    EXPECT_NEAR(b1, 3.5739, 1e-4);
    EXPECT_NEAR(b5, 2.3807, 1e-4);
    EXPECT_NEAR(b15, 2.1311, 1e-4);

    // The same instant, or a clock that went back, changes nothing but the time.
    const auto before = std::make_tuple(b.Average1Min, b.Average5Min, b.Average15Min);
    EXPECT_EQ(b.Update(100, t0.addSecs(30)), before);
    EXPECT_EQ(b.Update(100, t0), before);
    EXPECT_EQ(b.LastUpdateAt, t0);
}
