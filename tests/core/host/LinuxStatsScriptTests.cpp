#include "core/host/LinuxStatsScript.h"

#include "core/common/Errors.h"
#include "tests/support/RunProcess.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Host;
using namespace std::chrono_literals;

namespace {

QString Join(const QStringList& sections) { return sections.join(QString(LinuxStatsScript::SectionMarker)); }

// Twelve sections shaped as the script prints them (each begins with the
// line break that follows the marker), from a 2-CPU virtual machine.
QStringList SampleSections()
{
    return {
        QStringLiteral("2\n"),
        QStringLiteral("\n350735.47 690000.10\n"),
        QStringLiteral("\nMemTotal: 4000000 kB\nMemAvailable: 3000000 kB\nBuffers: 100000 kB\nCached: 400000 kB\n"
                       "SwapTotal: 1000 kB\nSwapFree: 400 kB\n"),
        QStringLiteral("\n 1B-blocks   Used\n85899345920 38654705664\n"),
        QStringLiteral("\nmodel name\t: AMD EPYC 7763 64-Core Processor\n"),
        QStringLiteral(
            "\ncpu  100 0 50 800 50 0 0 0 0 0\ncpu0 50 0 25 400 25 0 0 0 0 0\ncpu1 50 0 25 400 25 0 0 0 0 0\n"),
        QStringLiteral(
            "\nInter-| Receive | Transmit\n face |bytes packets|bytes\n    lo: 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9\n"
            "  eth0: 1000 1 0 0 0 0 0 0 5000 1 0 0 0 0 0 0\n"),
        QStringLiteral("\n 252 0 vda 10 0 1000 20 30 0 600 40 0 0 0 0 0 0 0 0 0\n"),
        QStringLiteral("\ncpu  160 10 70 920 60 0 0 30 0 0\ncpu0 100 0 25 450 25 0 0 0 0 0\n"),
        QStringLiteral("\n  eth0: 3048 2 0 0 0 0 0 0 5000 2 0 0 0 0 0 0\n"),
        QStringLiteral("\n 252 0 vda 14 0 3048 26 30 0 600 40 0 0 0 0 0 0 0 0 0\n"),
        QStringLiteral("\n0.52 0.58 0.59 1/467 12345\n"),
    };
}

} // namespace

TEST(LinuxStatsScriptTest, ReadsTwelveSectionsIntoTheRecord)
{
    const HostSystemStats s = LinuxStatsScript::Read(Join(SampleSections()));
    EXPECT_EQ(s.CpuCoreCount, 2);
    EXPECT_EQ(s.Uptime, 350735470ms);
    EXPECT_EQ(s.MemoryTotalBytes, 4096000000);
    EXPECT_EQ(s.MemoryUsedBytes, 1024000000);
    EXPECT_EQ(s.SwapUsedBytes, 600 * 1024);
    EXPECT_EQ(s.DiskTotalBytes, 85899345920);
    EXPECT_EQ(s.DiskUsedBytes, 38654705664);
    EXPECT_EQ(s.CpuModelName, QStringLiteral("AMD EPYC 7763 64-Core Processor"));
    EXPECT_DOUBLE_EQ(s.CpuUsagePercent, 48);
    EXPECT_EQ(s.CpuUserPercent, 24);
    EXPECT_EQ(s.CpuStealPercent, 12);
    // The second sample lost a processor: only the first pairs up.
    EXPECT_EQ(s.PerCoreCpuUsagePercent, (QList<double>{50}));
    EXPECT_EQ(s.NetworkReceiveBytesPerSecond, 2048);
    EXPECT_EQ(s.NetworkSendBytesPerSecond, 0);
    EXPECT_EQ(s.NetworkTotalReceivedBytes, 3048);
    EXPECT_EQ(s.DiskTotalReadBytes, 3048 * 512);
    EXPECT_EQ(s.DiskReadBytesPerSecond, 1048576);
    EXPECT_EQ(s.DiskReadIops, 4);
    EXPECT_EQ(s.DiskReadLatencyMs, 1.5);
    EXPECT_EQ(s.DiskWriteIops, 0);
    EXPECT_EQ(s.DiskWriteLatencyMs, 0);
    EXPECT_EQ(s.LoadAverage15Min, 0.59);
}

TEST(LinuxStatsScriptTest, OnlyABrokenStructureFails)
{
    // A container without /proc/diskstats, no df and no cpuinfo model still polls.
    QStringList sparse = SampleSections();
    sparse[3] = sparse[4] = sparse[7] = sparse[10] = QStringLiteral("\n");
    const HostSystemStats s = LinuxStatsScript::Read(Join(sparse));
    EXPECT_EQ(s.DiskTotalBytes, 0);
    EXPECT_EQ(s.DiskReadIops, 0);
    EXPECT_EQ(s.CpuModelName, QStringLiteral("Unknown CPU"));
    EXPECT_EQ(s.MemoryTotalBytes, 4096000000);

    struct Case {
        QString Output;
        QString Count;
    };
    QStringList eleven = SampleSections();
    eleven.removeLast();
    QStringList thirteen = SampleSections();
    thirteen.append(QStringLiteral("\n"));
    for (const auto& c : {Case{Join(eleven), "11"}, Case{Join(thirteen), "13"},
                          Case{QStringLiteral("sh: not found"), "1"}, Case{QString(), "1"}}) {
        try {
            LinuxStatsScript::Read(c.Output);
            ADD_FAILURE() << "no failure for " << c.Count.toStdString();
        } catch (const InvalidOperationError& e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("The statistics output had %1 sections instead of the 12 expected.").arg(c.Count));
            EXPECT_TRUE(e.Message().contains(c.Count));
            EXPECT_EQ(e.Message().size() - c.Count.size(), 63);
        }
    }
    QStringList badUptime = SampleSections();
    badUptime[1] = QStringLiteral("\n1e300 0\n");
    EXPECT_THROW(LinuxStatsScript::Read(Join(badUptime)), FormatError);
}

TEST(LinuxStatsScriptTest, TheScriptRunsUnderTheHostsShAndReadsThisMachine)
{
    // The script reaches the host's sh (the SSH layer sends it there, whatever
    // the login shell); dash and bash stand in for the hosts' sh.
    for (const QString& shell : {QStringLiteral("/bin/dash"), QStringLiteral("/bin/bash")}) {
        const auto run = Tollgard::Tests::RunProcess(shell, {QStringLiteral("-c"), LinuxStatsScript::Command()});
        const HostSystemStats s = LinuxStatsScript::Read(QString::fromUtf8(run.StdOut));
        const auto nproc = Tollgard::Tests::RunProcess(QStringLiteral("nproc"), {});
        EXPECT_EQ(s.CpuCoreCount, QString::fromUtf8(nproc.StdOut).trimmed().toInt()) << shell.toStdString();
        EXPECT_GT(s.MemoryTotalBytes, 0);
        EXPECT_GT(s.DiskTotalBytes, 0);
        EXPECT_GT(s.Uptime, 0ms);
        EXPECT_FALSE(s.PerCoreCpuUsagePercent.isEmpty());
    }
}
