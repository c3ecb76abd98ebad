#include "core/host/HostSystemStats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Tollgard::Core::Host;
using namespace std::chrono_literals;

TEST(HostSystemStats, DefaultValueIsAllZeroAndEmpty)
{
    const HostSystemStats stats;
    EXPECT_EQ(stats, HostSystemStats{});
    EXPECT_EQ(stats.CpuCoreCount, 0);
    EXPECT_EQ(stats.Uptime, 0ms);
    EXPECT_FALSE(stats.CpuModelName.has_value());
    EXPECT_TRUE(stats.PerCoreCpuUsagePercent.isEmpty());
}

TEST(HostSystemStats, EqualityTakesEveryMemberAndTreatsNotANumberAsEqual)
{
    HostSystemStats a;
    a.PerCoreCpuUsagePercent = {10.0, std::nan("")};
    a.DiskReadLatencyMs = std::numeric_limits<double>::quiet_NaN();
    HostSystemStats b = a;
    b.PerCoreCpuUsagePercent = {10.0, std::nan("")};
    EXPECT_EQ(a, b);

    b.PerCoreCpuUsagePercent = {10.0};
    EXPECT_NE(a, b);

    // Changing any one member, the last included, makes the values differ.
    b = a;
    b.DiskTotalWriteBytes = 1;
    EXPECT_NE(a, b);
    b = a;
    b.CpuModelName = QString();
    EXPECT_NE(a, b);
    b = a;
    b.Uptime = 1ms;
    EXPECT_NE(a, b);
    b = a;
    b.DiskReadLatencyMs = 0;
    EXPECT_NE(a, b);
    b = a;
    b.UnavailableReadings = {QStringLiteral("Win32_PerfRawData_PerfDisk_PhysicalDisk")};
    EXPECT_NE(a, b);
}

TEST(HostSystemStats, TextFormNamesEveryMemberInOrder)
{
    HostSystemStats stats;
    stats.CpuCoreCount = 2;
    stats.CpuModelName = QStringLiteral("Xeon");
    stats.PerCoreCpuUsagePercent = {1.5, 2};
    stats.Uptime = 90s;
    stats.UnavailableReadings = {QStringLiteral("Win32_PerfRawData_PerfOS_System")};
    const auto text = ToString(stats);
    EXPECT_TRUE(text.startsWith(QStringLiteral("HostSystemStats { CpuCoreCount = 2, CpuUsagePercent = 0, "
                                               "CpuModelName = Xeon, PerCoreCpuUsagePercent = [1.5, 2], ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Uptime = 90000 ms")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(
        "DiskTotalReadBytes = 0, DiskTotalWriteBytes = 0, UnavailableReadings = [Win32_PerfRawData_PerfOS_System] }")));
    EXPECT_EQ(text.count(QStringLiteral(" = ")), 34);
}
