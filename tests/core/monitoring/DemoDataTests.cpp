#include "core/diagnostics/DiagnosticsDemoData.h"
#include "core/docker/DockerDemoData.h"
#include "core/host/HostDemoData.h"
#include "core/hyperv/HyperVCommands.h"
#include "core/hyperv/HyperVDemoData.h"
#include "core/iis/IisDemoData.h"
#include "core/monitoring/DemoAnswer.h"
#include "core/mssql/MssqlDemoData.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tollgard::Core;
using namespace std::chrono_literals;

namespace {
bool HasAtMostTwoDecimals(double v) { return std::fabs(v * 100 - std::round(v * 100)) < 1e-9; }
} // namespace

TEST(DemoDataProviderTest, JitterStaysInsideItsBounds)
{
    for (int i = 0; i < 2000; ++i) {
        const double a = Monitoring::Demo::Jitter(1, 2);
        EXPECT_TRUE(a >= 0 && a < 2) << a;
        EXPECT_LE(Monitoring::Demo::Jitter(99, 10), 100);
        EXPECT_GE(Monitoring::Demo::Jitter(2, 10), 0);
        EXPECT_LE(std::llabs(Monitoring::Demo::JitterBytes(858993459, 0.10) - 858993459), 42949672);
    }
}

TEST(DemoDataProviderTest, HostStatsKeepTheirFixedFiguresAndMoveTheJitteredOnes)
{
    for (const auto make : {&Host::HostDemoData::LinuxHostStats, &Host::HostDemoData::WindowsHostStats}) {
        const Host::HostSystemStats first = make();
        bool moved = false;
        for (int i = 0; i < 200; ++i) {
            const Host::HostSystemStats s = make();
            EXPECT_EQ(s.MemoryTotalBytes, first.MemoryTotalBytes);
            EXPECT_EQ(s.Uptime, first.Uptime);
            EXPECT_EQ(s.CpuModelName, first.CpuModelName);
            EXPECT_EQ(s.CpuCoreCount, s.PerCoreCpuUsagePercent.size());
            EXPECT_GE(s.MemoryFreeBytes, 0);
            EXPECT_EQ(s.MemoryFreeBytes,
                      std::max<std::int64_t>(0, s.MemoryTotalBytes - s.MemoryUsedBytes - s.MemoryCachedBytes));
            EXPECT_TRUE(HasAtMostTwoDecimals(s.LoadAverage1Min) && HasAtMostTwoDecimals(s.LoadAverage5Min) &&
                        HasAtMostTwoDecimals(s.LoadAverage15Min));
            double sum = 0;
            for (const double c : s.PerCoreCpuUsagePercent) {
                sum += c;
            }
            EXPECT_DOUBLE_EQ(s.CpuUsagePercent, sum / s.CpuCoreCount);
            moved = moved || s.CpuUsagePercent != first.CpuUsagePercent;
        }
        EXPECT_TRUE(moved);
    }
    EXPECT_EQ(Host::HostDemoData::LinuxHostStats().Uptime, 79h);
    EXPECT_EQ(Host::HostDemoData::WindowsHostStats().Uptime, 28h);
    EXPECT_EQ(Host::HostDemoData::LinuxHostStats().MemoryTotalBytes, 4294967296);
}

TEST(DemoDataProviderTest, ListsHaveTheirShapes)
{
    const auto lin = Host::HostDemoData::LinuxProcesses();
    const auto windows = Host::HostDemoData::WindowsProcesses();
    ASSERT_EQ(lin.size(), 7);
    ASSERT_EQ(windows.size(), 7);
    EXPECT_EQ(lin[2].Pid, 1204);
    EXPECT_EQ(windows[5].Pid, 3388);
    EXPECT_EQ(windows[5].Name, lin[2].Name);
    EXPECT_EQ(lin[5].User, lin[5].Name);
    EXPECT_EQ(lin[6].CpuPercent, 0);
    for (const auto& p : windows) {
        EXPECT_TRUE(p.User.isEmpty());
    }

    const auto containers = Docker::DockerDemoData::Containers();
    ASSERT_EQ(containers.size(), 3);
    EXPECT_EQ(containers[0].Id, QLatin1String(Docker::DockerDemoData::FirstContainerId));
    EXPECT_EQ(containers[0].State, Docker::DockerContainerState::Running);
    EXPECT_EQ(containers[1].StatusText, containers[0].StatusText);
    EXPECT_NE(containers[2].State, Docker::DockerContainerState::Running);
    EXPECT_FALSE(containers[2].CpuUsagePercent || containers[2].MemoryUsageBytes || containers[2].MemoryLimitBytes ||
                 containers[2].NetworkReceivedBytes || containers[2].NetworkSentBytes || containers[2].BlockReadBytes ||
                 containers[2].BlockWrittenBytes);

    const auto vms = HyperV::HyperVDemoData::Vms();
    ASSERT_EQ(vms.size(), 3);
    EXPECT_EQ(vms[0].State, QLatin1String(HyperV::HyperVRunningState));
    EXPECT_EQ(vms[1].State, QLatin1String(HyperV::HyperVRunningState));
    EXPECT_NE(vms[2].State, QLatin1String(HyperV::HyperVRunningState));
    EXPECT_EQ(vms[0].UptimeSeconds, 1047600);
    EXPECT_EQ(vms[1].UptimeSeconds, 504000);

    const auto databases = Mssql::MssqlDemoData::Databases();
    ASSERT_EQ(databases.size(), 3);
    EXPECT_EQ(databases[0].SizeMegabytes, 8.0);
    EXPECT_TRUE(databases[1].SizeMegabytes >= 245.5 && databases[1].SizeMegabytes <= 250.5);
    EXPECT_TRUE(HasAtMostTwoDecimals(databases[2].SizeMegabytes));
    EXPECT_EQ(Iis::IisDemoData::Sites().size(), 2);
    EXPECT_EQ(Diagnostics::DiagnosticsDemoData::WindowsRdpPingResult().RoundtripMs, 8);
}
