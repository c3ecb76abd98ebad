#include "core/host/HostStatsParser.h"

#include "core/common/Errors.h"
#include "core/common/InvariantNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Host;
namespace P = Tollgard::Core::Host::HostStatsParser;
using namespace std::chrono_literals;

namespace Tollgard::Core::Host {
void PrintTo(const CpuStatSample& v, std::ostream* os) { *os << ToString(v).toStdString(); }
void PrintTo(const CpuBreakdownPercent& v, std::ostream* os) { *os << ToString(v).toStdString(); }
void PrintTo(const DiskStatsSample& v, std::ostream* os) { *os << ToString(v).toStdString(); }
void PrintTo(const MemoryInfo& v, std::ostream* os) { *os << ToString(v).toStdString(); }
} // namespace Tollgard::Core::Host

TEST(InvariantNumbersTest, ReadsOnlyPlainDecimalIntegers)
{
    using namespace InvariantNumbers;
    EXPECT_EQ(ParseInt64(u" -42\r"), -42);
    EXPECT_EQ(ParseInt64(u"+7"), 7);
    EXPECT_EQ(ParseInt64(u"9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(ParseInt64(u"-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    for (const char16_t* bad : {u"", u"-", u"9223372036854775808", u"1.0", u"1e3", u"0x10", u"1 2", u"١٢"}) {
        EXPECT_FALSE(ParseInt64(bad)) << QString::fromUtf16(bad).toStdString();
    }
    EXPECT_FALSE(ParseInt32(u"2147483648"));
}

TEST(HostStatsParserTest, EmptySectionsGiveEveryReadersDefault)
{
    for (const QStringView text : {QStringView(), QStringView(u"\n\n"), QStringView(u"garbage that is not proc")}) {
        EXPECT_EQ(P::ParseCpuCoreCount(text), 1);
        EXPECT_EQ(P::ParseUptime(text), 0ms);
        EXPECT_EQ(P::ParseMemory(text), MemoryInfo{});
        EXPECT_EQ(P::ParseCpuModelName(text), QLatin1String(P::UnknownCpuModel));
        EXPECT_EQ(P::ParseLoadAverage(text), std::make_tuple(0.0, 0.0, 0.0));
        EXPECT_EQ(P::ParseDiskUsage(text), std::make_pair(std::int64_t{0}, std::int64_t{0}));
        EXPECT_EQ(P::ParseCpuStat(text), CpuStatSample{});
        EXPECT_TRUE(P::ParsePerCoreCpuStats(text).isEmpty());
        EXPECT_EQ(P::ParseNetDev(text), std::make_pair(std::int64_t{0}, std::int64_t{0}));
        EXPECT_EQ(P::ParseDiskStats(text), DiskStatsSample{});
    }
}

TEST(HostStatsParserTest, SmallReaders)
{
    EXPECT_EQ(P::ParseCpuCoreCount(u"\n 8\n"), 8);
    EXPECT_EQ(P::ParseCpuCoreCount(u"0"), 0);
    EXPECT_EQ(P::ParseCpuCoreCount(u"8 cores"), 1);
    EXPECT_EQ(P::ParseUptime(u"\n350735.47 234388.90\n"), 350735470ms);
    EXPECT_EQ(P::ParseUptime(u"up 3 days"), 0ms);
    EXPECT_EQ(P::ParseUptime(u"1e400 0"), 0ms);
    EXPECT_THROW(P::ParseUptime(u"1e17"), FormatError);
    EXPECT_EQ(P::ParseLoadAverage(u"0.52 0.58 0.59 1/467 12345\n"), std::make_tuple(0.52, 0.58, 0.59));
    EXPECT_EQ(P::ParseLoadAverage(u"1.5 x"), std::make_tuple(1.5, 0.0, 0.0));
    // A model key without a usable colon is passed over; ARM kernels print none.
    EXPECT_EQ(
        P::ParseCpuModelName(u"model name\nmodel name\t:\nmodel name\t: Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz \n"),
        QStringLiteral("Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz"));
    EXPECT_EQ(P::ParseCpuModelName(u"processor\t: 0\nBogoMIPS\t: 48.00\nCPU implementer\t: 0x41\n"),
              QLatin1String(P::UnknownCpuModel));

    // Kernels without a model name line: MIPS (cpu model) and ARM boards
    // (Model, Hardware), in that order of preference; the key stands alone.
    struct Case {
        const char16_t* Text;
        const char* Expected;
    };
    for (const auto& c : {
             Case{u"system type\t\t: MediaTek MT7621 ver:1 eco:3\nprocessor\t\t: 0\ncpu model\t\t: MIPS 1004Kc V2.15\n",
                  "MIPS 1004Kc V2.15"},
             Case{u"Hardware\t: BCM2835\nRevision\t: c03114\nModel\t\t: Raspberry Pi 4 Model B Rev 1.4\n",
                  "Raspberry Pi 4 Model B Rev 1.4"},
             Case{u"processor\t: 0\nHardware\t: Allwinner sun50i (Device Tree)\n", "Allwinner sun50i (Device Tree)"},
             Case{u"Model name\t: x\nModels\t: y\nModel\t:\nHardware\t: chip\n", "chip"},
             Case{u"Hardware\t: chip\nmodel name\t: Cortex-A72\n", "Cortex-A72"},
         }) {
        EXPECT_EQ(P::ParseCpuModelName(c.Text), QString::fromUtf8(c.Expected)) << c.Expected;
    }
}

TEST(HostStatsParserTest, MemoryFromSeveralKernels)
{
    struct Case {
        const char* Name;
        const char16_t* Text;
        MemoryInfo Expected;
    };
    const Case cases[] = {
        {"documented figures, swap free above swap total",
         u"MemTotal: 8000000 kB\nMemAvailable: 6000000 kB\nBuffers: 1000000 kB\nCached: 500000 kB\n"
         u"SwapTotal: 2000000 kB\nSwapFree: 2500000 kB\n",
         {8192000000, 2048000000, 1536000000, 4608000000, 2048000000, 0}},
        {"available above total",
         u"MemTotal: 1000 kB\nMemAvailable: 5000 kB\nBuffers: 100 kB\nCached: 200 kB\n",
         {1024000, 0, 307200, 716800, 0, 0}},
        {"cache larger than what is left",
         u"MemTotal: 1000 kB\nMemAvailable: 100 kB\nBuffers: 100 kB\nCached: 200 kB\n",
         {1024000, 921600, 307200, 0, 0, 0}},
        // 6.x layout: SwapCached and the Active(file) lines must not be taken for Cached.
        {"kernel 6",
         u"MemTotal:       24675304 kB\nMemFree:        22969156 kB\nMemAvailable:   23897752 kB\n"
         u"Buffers:           58472 kB\nCached:          1108964 kB\nSwapCached:            0 kB\n"
         u"Active:           653668 kB\nActive(file):    312944 kB\nSwapTotal:       1048572 kB\n"
         u"SwapFree:         1048060 kB\nHugePages_Total:       0\nHugepagesize:       2048 kB\n",
         {24675304LL * 1024, (24675304LL - 23897752) * 1024, (58472LL + 1108964) * 1024,
          (24675304LL - (24675304LL - 23897752) - 58472 - 1108964) * 1024, 1048572LL * 1024, 512LL * 1024}},
        // 2.6 kernels have no MemAvailable: estimated as free + buffers + cached.
        {"kernel 2.6",
         u"MemTotal:      2059516 kB\nMemFree:        123456 kB\nBuffers:        200000 kB\nCached:        1000000 kB\n"
         u"SwapCached:          0 kB\nSwapTotal:     4192956 kB\nSwapFree:      4192956 kB\n",
         {2059516LL * 1024, (2059516LL - 1323456) * 1024, 1200000LL * 1024, 123456LL * 1024, 4192956LL * 1024, 0}},
        // An LXC container behind lxcfs: no swap lines at all.
        {"container",
         u"MemTotal:        2097152 kB\nMemFree:         1800000 kB\nMemAvailable:    1900000 kB\nBuffers:               0 kB\n"
         u"Cached:            90000 kB\n",
         {2097152LL * 1024, 197152LL * 1024, 90000LL * 1024, (197152LL * 0 + 2097152 - 197152 - 90000) * 1024, 0, 0}},
        {"malformed values count as zero",
         u"MemTotal:\nMemAvailable: lots kB\nCached: 10 kB\n",
         {0, 0, 10240, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(P::ParseMemory(c.Text), c.Expected)
            << c.Name << ": " << ToString(P::ParseMemory(c.Text)).toStdString();
    }
}

TEST(HostStatsParserTest, DiskUsageReadsOnlyTheLastLine)
{
    EXPECT_EQ(P::ParseDiskUsage(u"\n 1B-blocks        Used\n270553174016 18337492992\n"),
              std::make_pair(std::int64_t{270553174016}, std::int64_t{18337492992}));
    EXPECT_EQ(P::ParseDiskUsage(u"size used\n"), std::make_pair(std::int64_t{0}, std::int64_t{0}));
    EXPECT_EQ(P::ParseDiskUsage(u"size used\n100 50\n100 x\n"), std::make_pair(std::int64_t{0}, std::int64_t{0}));
    // Plain df output names the device first: not a size.
    EXPECT_EQ(P::ParseDiskUsage(u"Filesystem 1B-blocks Used\n/dev/vda 1000 500\n"),
              std::make_pair(std::int64_t{0}, std::int64_t{0}));
}

TEST(HostStatsParserTest, ProcessorLinesFromSeveralKernels)
{
    // 2.6.18 printed eight counters, 2.6.24 nine, current kernels ten; 2.4 only four.
    const char16_t* stat = u"cpu  118652 3 17899 6039398 620 1 357 104 0 0\n"
                           u"cpu0 3234 0 957 188553 17 0 127 6 0 0\n"
                           u"cpu1 3729 0 605 188622 5 0 77 4\n"
                           u"cpu2 2365 0 604 190034 10\n"
                           u"cpu15 1 2 3 4 5 6 7 8 9\n"
                           u"intr 114930548 113199788 3 0 5 263\n"
                           u"ctxt 1990473\n";
    EXPECT_EQ(P::ParseCpuStat(stat), (CpuStatSample{118652, 3, 17899, 6039398, 620, 1, 357, 104}));
    const auto cores = P::ParsePerCoreCpuStats(stat);
    ASSERT_EQ(cores.size(), 4);
    EXPECT_EQ(cores[1], (CpuStatSample{3729, 0, 605, 188622, 5, 0, 77, 4}));
    EXPECT_EQ(cores[2], (CpuStatSample{2365, 0, 604, 190034, 10, 0, 0, 0}));
    EXPECT_EQ(cores[3].Steal, 8);
    EXPECT_EQ(cores[0].Total(), 3234 + 957 + 188553 + 17 + 127 + 6);

    struct Match {
        const char16_t* Line;
        bool Core;
    };
    for (const auto& m :
         {Match{u"cpu0 1 2 3 4 5 6 7 8", true}, Match{u"cpu15 1", true}, Match{u"cpu  1 2", false},
          Match{u"cpu0", false}, Match{u"intr 1 2", false}, Match{u" cpu0 1", false}, Match{u"CPU0 1", false}}) {
        EXPECT_EQ(P::PerCoreLinePattern().match(QString::fromUtf16(m.Line)).hasMatch(), m.Core)
            << QString::fromUtf16(m.Line).toStdString();
    }
}

TEST(HostStatsParserTest, NetworkTotalsSkipLoopbackAndShortLines)
{
    const char16_t* netdev =
        u"Inter-|   Receive                                                |  Transmit\n"
        u" face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
        u"    lo:  102439     468    0    0    0     0          0         0   102439     468    0    0    0     0       0          0\n"
        u"  eth0: 1000 10 0 0 0 0 0 0 2000 20 0 0 0 0 0 0\n"
        // 2.6 kernels glued large counters to the colon.
        u"  eth1:123456789 10 0 0 0 0 0 0 300 20 0 0 0 0 0 0\n"
        u"docker0: 5 1 0 0 0 0 0 0 7 1 0 0 0 0 0 0\r\n"
        u"  short: 1 2 3 4 5 6 7 8\n"
        u":  9 9 9 9 9 9 9 9 9 9\n"
        u"  bad: x 0 0 0 0 0 0 0 y\n";
    EXPECT_EQ(P::ParseNetDev(netdev), std::make_pair(std::int64_t{1000 + 123456789 + 5}, std::int64_t{2000 + 300 + 7}));
}

TEST(HostStatsParserTest, DiskCountersSumWholeDisksOnly)
{
    struct Match {
        const char16_t* Name;
        bool Disk;
    };
    for (const auto& m :
         {Match{u"sda", true}, Match{u"vdb", true}, Match{u"xvdf", true}, Match{u"nvme0n1", true}, Match{u"sdaa", true},
          Match{u"sda1", false}, Match{u"nvme0n1p1", false}, Match{u"hda", false}, Match{u"dm-0", false},
          Match{u"loop0", false}, Match{u"md0", false}, Match{u"mmcblk0", true}, Match{u"mmcblk1", true},
          Match{u"mmcblk0p1", false}, Match{u"mmcblk0boot0", false}, Match{u"sr0", false}, Match{u"SDA", false}}) {
        EXPECT_EQ(P::WholeDiskPattern().match(QString::fromUtf16(m.Name)).hasMatch(), m.Disk)
            << QString::fromUtf16(m.Name).toStdString();
    }
    const char16_t* diskstats =
        // 2.6 layout: 14 fields for disks, 7 for partitions.
        u"   8       0 sda 100 5 1000 50 200 7 2000 70 0 80 120\n"
        u"   8       1 sda1 90 1000 180 2000\n"
        // 4.18 layout with discard counters (18 fields).
        u" 253      16 vdb 10 0 100 5 20 0 200 7 0 9 12 0 0 0 0\n"
        // 5.5+ layout with flush counters (20 fields).
        u" 259       0 nvme0n1 1 0 8 1 2 0 16 2 0 3 3 0 0 0 0 4 1\n"
        u" 259       1 nvme0n1p1 1 0 8 1 2 0 16 2 0 3 3 0 0 0 0 4 1\n"
        u" 253       0 dm-0 999 0 999 999 999 0 999 999 0 999 999\n"
        u"   7       0 loop0 999 0 999 999 999 0 999 999 0 999 999 0 0 0 0\n"
        u"   8      16 sdb x 0 y 1 1 0 1 1 0 1 1\n"
        // A Raspberry Pi's SD card and its partition.
        u" 179       0 mmcblk0 5 0 40 3 6 0 48 4 0 7 7\n"
        u" 179       1 mmcblk0p1 900 0 900 900 900 0 900 900 0 900 900\n";
    // sda, vdb, nvme0n1, sdb whose unreadable counters add nothing, and mmcblk0.
    EXPECT_EQ(P::ParseDiskStats(diskstats),
              (DiskStatsSample{100 + 10 + 1 + 0 + 5, 1000 + 100 + 8 + 0 + 40, 50 + 5 + 1 + 1 + 3, 200 + 20 + 2 + 1 + 6,
                               2000 + 200 + 16 + 1 + 48, 70 + 7 + 2 + 1 + 4}));
}

TEST(HostStatsParserTest, RatesAndPercentagesNeverGoNegativeOrDivideByZero)
{
    const CpuStatSample a{100, 0, 50, 800, 50, 0, 0, 0};
    const CpuStatSample b{160, 10, 70, 920, 60, 0, 0, 30};
    // total delta 60+10+20+120+10+30 = 250, idle delta 130.
    EXPECT_DOUBLE_EQ(P::ComputeCpuUsagePercent(a, b), 120.0 * 100 / 250);
    EXPECT_EQ(P::ComputeCpuBreakdownPercent(a, b), (CpuBreakdownPercent{24, 8, 4, 4, 12}));
    EXPECT_EQ(P::ComputeCpuUsagePercent(a, a), 0);
    EXPECT_EQ(P::ComputeCpuUsagePercent(b, a), 0);
    EXPECT_EQ(P::ComputeCpuBreakdownPercent(b, a), CpuBreakdownPercent{});
    // A core whose idle counter went down while the total rose is clamped, not over 100.
    EXPECT_EQ(P::ComputeCpuUsagePercent({0, 0, 0, 100, 0, 0, 0, 0}, {10, 0, 0, 95, 0, 0, 0, 0}), 100);

    const auto perCore = P::ComputePerCoreCpuUsagePercent({a, a, a}, {b, a});
    EXPECT_EQ(perCore, (QList<double>{120.0 * 100 / 250, 0}));

    EXPECT_EQ(P::ComputeRatePerSecond(2048 * 512, 1s), 1048576.0);
    EXPECT_EQ(P::ComputeRatePerSecond(100, 500ms), 200.0);
    EXPECT_EQ(P::ComputeRatePerSecond(-5, 1s), 0);
    EXPECT_EQ(P::ComputeRatePerSecond(5, 0s), 0);
    EXPECT_EQ(P::ComputeRatePerSecond(5, -1s), 0);
    EXPECT_EQ(P::ComputeAverageLatencyMs(90, 30), 3.0);
    EXPECT_EQ(P::ComputeAverageLatencyMs(90, 0), 0);
    EXPECT_EQ(P::ComputeAverageLatencyMs(-90, 3), 0);
}

TEST(HostStatsParserTest, HugeCountersWrapInsteadOfOverflowing)
{
    const char16_t* text = u"cpu  9223372036854775807 9223372036854775807 1 1 1 1 1 1\n";
    const auto sample = P::ParseCpuStat(text);
    EXPECT_EQ(sample.User, std::numeric_limits<std::int64_t>::max());
    (void)sample.Total();
    (void)P::ComputeCpuUsagePercent({}, sample);
    (void)P::ParseMemory(u"MemTotal: 9223372036854775807 kB\nMemAvailable: -9223372036854775807 kB\n");
}
