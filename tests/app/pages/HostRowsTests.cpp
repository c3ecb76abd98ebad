#include "app/controls/DisplayFormat.h"
#include "app/pages/parts/rows/HostRows.h"
#include "app/pages/parts/rows/RowListModel.h"
#include "tests/support/QtPrinters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Tollgard;
using namespace App::Pages::HostRows;
using App::Controls::DisplayFormat::BytesAdaptive;
using App::Theme::Tone;

// Memory percent of the limit, not clamped; a missing or empty limit is 0;
// lines whose figures are not both there show their placeholder.
TEST(HostRowsTest, ContainerCards)
{
    constexpr int64_t GiB = 1LL << 30;
    const struct {
        const char* name;
        std::optional<int64_t> usage, limit;
        double percent;
    } memory[] = {{"half", GiB / 2, GiB, 50},
                  {"over", 3 * GiB, 2 * GiB, 150},
                  {"no limit", GiB, std::nullopt, 0},
                  {"zero limit", GiB, 0, 0},
                  {"no usage", std::nullopt, GiB, 0}};
    for (const auto& c : memory) {
        Core::Docker::DockerContainerSummary summary;
        summary.MemoryUsageBytes = c.usage;
        summary.MemoryLimitBytes = c.limit;
        EXPECT_DOUBLE_EQ(ContainerCardViewModel::From(summary).RamPercent, c.percent) << c.name;
    }

    Core::Docker::DockerContainerSummary running;
    running.State = Core::Docker::DockerContainerState::Running;
    running.CpuUsagePercent = 250;
    running.NetworkReceivedBytes = 1024;
    const auto card = ContainerCardViewModel::From(running);
    EXPECT_EQ(card.StatusTone, Tone::Success);
    EXPECT_EQ(card.CpuPercent, 250);
    EXPECT_EQ(card.NetworkText, QStringLiteral("Net \u2014"));
    EXPECT_EQ(card.RamText, QStringLiteral("RAM \u2014"));
    EXPECT_FALSE(card.HasGuestLabel());
    for (auto state : {Core::Docker::DockerContainerState::Exited, Core::Docker::DockerContainerState::Unknown}) {
        Core::Docker::DockerContainerSummary other;
        other.State = state;
        EXPECT_EQ(ContainerCardViewModel::From(other).StatusTone, Tone::Neutral);
    }
}

// Only the services' exact state words count as running, started, online.
TEST(HostRowsTest, StateWordsAndFigures)
{
    using Core::HyperV::HyperVVmSummary;
    const auto running =
        HyperVVmRowViewModel::From(HyperVVmSummary{{}, QStringLiteral("vm"), QStringLiteral("Running"), 0, 0, 0});
    EXPECT_EQ(running.StateTone, Tone::Success);
    EXPECT_EQ(running.CpuText, Percent(0) + QLatin1Char('%'));
    EXPECT_EQ(running.MemoryText, MissingValueText);
    EXPECT_EQ(running.UptimeText, MissingValueText);
    const auto off = HyperVVmRowViewModel::From(
        HyperVVmSummary{{}, QStringLiteral("vm"), QStringLiteral("running"), 40, 512LL << 20, 3600});
    EXPECT_EQ(off.StateTone, Tone::Neutral);
    EXPECT_EQ(off.CpuText, MissingValueText);
    EXPECT_EQ(off.MemoryText, BytesAdaptive(512LL << 20));
    EXPECT_FALSE(off.UptimeText.isEmpty());
    EXPECT_NE(off.UptimeText, MissingValueText);

    const auto site = IisSiteCardViewModel::From(Core::Iis::IisSiteSummary{QStringLiteral("Default"),
                                                                           QStringLiteral("Started"),
                                                                           {},
                                                                           {},
                                                                           QStringLiteral("pool"),
                                                                           QStringLiteral("Unknown")});
    EXPECT_EQ(site.StateTone, Tone::Success);
    EXPECT_EQ(site.BindingsText, MissingValueText);
    EXPECT_EQ(site.AppPoolText, QStringLiteral("Pool: pool (Unknown)"));
    EXPECT_EQ(
        IisSiteCardViewModel::From(Core::Iis::IisSiteSummary{{}, QStringLiteral("started"), {}, {}, {}, {}}).StateTone,
        Tone::Neutral);

    const struct {
        double megabytes;
        QString size;
    } sizes[] = {{0, BytesAdaptive(0)},
                 {1024, BytesAdaptive(1LL << 30)},
                 {1023.5, BytesAdaptive(1073217536)},
                 {std::nan(""), BytesAdaptive(0)},
                 {1e300, BytesAdaptive(std::numeric_limits<int64_t>::max())}};
    for (const auto& c : sizes) {
        const auto row = MssqlDatabaseRowViewModel::From(
            Core::Mssql::MssqlDatabaseSummary{QStringLiteral("db"), QStringLiteral("ONLINE"), c.megabytes});
        EXPECT_EQ(row.SizeText, c.size) << c.megabytes;
        EXPECT_EQ(row.StateTone, Tone::Success);
        EXPECT_EQ(row.StateText, QStringLiteral("ONLINE"));
    }
    // Every state shows as the server wrote it; only the online word, exactly
    // as the server writes it, is in the success tone.
    for (const auto* state : {"RECOVERY_PENDING", "online", "COPYING", ""}) {
        const auto row = MssqlDatabaseRowViewModel::From(
            Core::Mssql::MssqlDatabaseSummary{QStringLiteral("db"), QString::fromLatin1(state), 1});
        EXPECT_EQ(row.StateText, QString::fromLatin1(state)) << state;
        EXPECT_EQ(row.StateTone, Tone::Neutral) << state;
    }
    EXPECT_EQ(ToInt64(-1e300), std::numeric_limits<int64_t>::min());

    // Cores: the bar is clamped, the text is not; positions count from 0.
    EXPECT_EQ(CoreUsageRowViewModel::From(130, 0).Fraction, 1);
    EXPECT_EQ(CoreUsageRowViewModel::From(130, 0).PercentText, Percent(130) + QLatin1Char('%'));
    EXPECT_EQ(CoreUsageRowViewModel::From(-5, 3).Fraction, 0);
    EXPECT_EQ(CoreUsageRowViewModel::From(std::nan(""), 3).Fraction, 0);
}

// Rows change in place; only the tail is inserted or removed.
TEST(HostRowsTest, RowListModelReplacesInPlace)
{
    App::Pages::RowListModel model({"name"});
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    auto rows = [](QStringList names) {
        QList<QVariantMap> maps;
        for (const auto& name : names) {
            maps.append({{QStringLiteral("name"), name}});
        }
        return maps;
    };
    model.Replace(rows({"a", "b"}));
    model.Replace(rows({"a", "c", "d"}));
    model.Replace(rows({"x"}));
    EXPECT_EQ(inserted.size(), 2);
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(model.Count(), 1);
    EXPECT_EQ(model.data(model.index(0), Qt::UserRole + 1).toString(), QStringLiteral("x"));
}
