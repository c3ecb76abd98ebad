#include "app/pages/detail/HostStatsViewModel.h"
#include "core/host/HostSystemStats.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Tollgard;
using App::Pages::Detail::HostStatsViewModel;

namespace {

constexpr double Nan = std::numeric_limits<double>::quiet_NaN();

} // namespace

// A Windows host whose performance classes could not be read reports those
// readings as not-a-number: every line shows the missing value in their
// place, never "nan", and the load history gets no sample of zeros.
TEST(HostStatsTest, ReadingsTheHostCouldNotGiveShowAsMissing)
{
    Core::Host::HostSystemStats stats;
    stats.CpuCoreCount = 2;
    stats.CpuUsagePercent = Nan;
    for (double* reading :
         {&stats.CpuUserPercent, &stats.CpuSystemPercent, &stats.CpuNicePercent, &stats.CpuIoWaitPercent,
          &stats.CpuStealPercent, &stats.LoadAverage1Min, &stats.LoadAverage5Min, &stats.LoadAverage15Min,
          &stats.NetworkReceiveBytesPerSecond, &stats.NetworkSendBytesPerSecond, &stats.DiskReadBytesPerSecond,
          &stats.DiskWriteBytesPerSecond, &stats.DiskReadIops, &stats.DiskWriteIops, &stats.DiskReadLatencyMs,
          &stats.DiskWriteLatencyMs}) {
        *reading = Nan;
    }
    HostStatsViewModel view;
    view.Apply(stats, false);
    const QString lines[] = {view.CpuBreakdown(), view.LoadText(), view.NetworkText(), view.DiskIoText()};
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("nan"), Qt::CaseInsensitive)) << line.toStdString();
    }
    EXPECT_EQ(view.CpuBreakdown(), QStringLiteral("\u2014"));
    EXPECT_EQ(view.LoadText(), QStringLiteral("1 min \u2014 \u00b7 5 min \u2014 \u00b7 15 min \u2014"));
    EXPECT_TRUE(view.NetworkText().startsWith(QStringLiteral("in \u2014 (total"))) << view.NetworkText().toStdString();
    EXPECT_TRUE(view.DiskIoText().startsWith(QStringLiteral("read \u2014, \u2014 IOPS, \u2014 ms")))
        << view.DiskIoText().toStdString();
    EXPECT_TRUE(view.LoadSamples().isEmpty());

    // Readings that came: the figures, and a sample in the history; one that
    // did not among them keeps its own place.
    stats.CpuUserPercent = 12;
    stats.CpuSystemPercent = 3;
    stats.LoadAverage1Min = 0.5;
    stats.LoadAverage5Min = 0.25;
    stats.LoadAverage15Min = 0.126;
    view.Apply(stats, false);
    EXPECT_TRUE(view.CpuBreakdown().startsWith(QStringLiteral("user 12% \u00b7 system 3% \u00b7 nice \u2014%")))
        << view.CpuBreakdown().toStdString();
    EXPECT_EQ(view.LoadText(), QStringLiteral("1 min 0.50 \u00b7 5 min 0.25 \u00b7 15 min 0.13"));
    EXPECT_EQ(view.LoadSamples().size(), 1);
}
