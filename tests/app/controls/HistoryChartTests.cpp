#include "app/controls/HistoryCharts.h"
#include "core/common/Errors.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/QuickTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Tollgard::App::Controls {
namespace {

TEST(HistoryChartTests, ScaleTopIsFifteenPercentAboveTheHighestValueAndAtLeastPointOneOneFive)
{
    const auto top = [](const QList<LoadSample>& samples) {
        const QList<ChartSeries> series = {
            {[&](qsizetype i) { return samples[i].OneMin; }, Qt::red, 0.28F},
            {[&](qsizetype i) { return samples[i].FiveMin; }, Qt::red, 0.18F},
            {[&](qsizetype i) { return samples[i].FifteenMin; }, Qt::red, 0.12F},
        };
        return ChartScaleTop(samples.size(), series, 0.01);
    };
    EXPECT_DOUBLE_EQ(top({}), 0.1 * 1.15);
    EXPECT_LT(top({}), 0.115);
    EXPECT_DOUBLE_EQ(top({{0, 0, 0}}), 0.1 * 1.15);
    EXPECT_DOUBLE_EQ(top({{0.5, 2, 1}}), 2 * 1.15);
    EXPECT_DOUBLE_EQ(top({{1, 1, 1}, {2, 2, 2}, {4, 4, 4}}), 4.6);
    // A garbled sample neither blanks the chart nor stretches its scale.
    EXPECT_DOUBLE_EQ(top({{1, std::nan(""), 1}, {5, 5, 5}}), 5 * 1.15);
    EXPECT_DOUBLE_EQ(top({{1, std::numeric_limits<double>::infinity(), 1}}), 1.15);
}

// Every grid line has a label of its own, also where the values are too
// small for the label's format: a stopped machine's flat zero, a guest idling
// at 1 %. Larger values keep the scale of 1.15 times the highest.
TEST(HistoryChartTests, GridLabelsDifferForFlatAndTinySeries)
{
    struct Case {
        const char* Name;
        QList<UsageSample> Samples;
        QStringList Labels;
    };
    const Case cases[] = {
        {"no samples", {}, {"4", "3", "2", "1", "0"}},
        {"a stopped machine", {{0, 0}, {0, 0}, {0, 0}}, {"4", "3", "2", "1", "0"}},
        {"one percent", {{1, 0.5}, {0.2, 1}}, {"4", "3", "2", "1", "0"}},
        {"four percent", {{4, 2}, {3, 1}}, {"5", "3", "2", "1", "0"}},
        {"busy", {{10, 40}, {50, 80}}, {"92", "69", "46", "23", "0"}},
    };
    for (const Case& one : cases) {
        EXPECT_EQ(UsageHistoryChartView::AxisLabels(one.Samples), one.Labels) << one.Name;
    }
    // The load's two decimals tell its smallest scale apart already.
    EXPECT_EQ(LoadHistoryChartView::AxisLabels({{0, 0, 0}, {0, 0, 0}}),
              (QStringList{"0.11", "0.09", "0.06", "0.03", "0.00"}));
}

TEST(HistoryChartTests, SmoothedPathRepeatsTheEndPointsSoTwoPointsMakeAStraightCurve)
{
    const QPainterPath path = ChartDrawing::BuildSmoothedPath({{0, 10}, {64, 50}});
    ASSERT_EQ(path.elementCount(), 4);
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(0, 10));
    const QPointF first = path.elementAt(1);
    const QPointF second = path.elementAt(2);
    EXPECT_NEAR(first.x(), 64.0 / 6, 1e-4);
    EXPECT_NEAR(first.y(), 10 + 40.0 / 6, 1e-4);
    EXPECT_NEAR(second.x(), 64 - 64.0 / 6, 1e-4);
    EXPECT_NEAR(second.y(), 50 - 40.0 / 6, 1e-4);
    EXPECT_EQ(QPointF(path.elementAt(3)), QPointF(64, 50));

    // Inner segments take their tangents from the neighbours.
    const QPainterPath three = ChartDrawing::BuildSmoothedPath({{0, 0}, {10, 10}, {20, 0}});
    ASSERT_EQ(three.elementCount(), 7);
    const QPointF tangentIn = three.elementAt(2);
    EXPECT_NEAR(tangentIn.x(), 10 - 20.0 / 6, 1e-4);
    EXPECT_NEAR(tangentIn.y(), 10, 1e-4);

    EXPECT_EQ(ChartDrawing::BuildSmoothedPath({{3, 4}}).elementCount(), 1);
    EXPECT_THROW(ChartDrawing::BuildSmoothedPath({}), Core::ArgumentOutOfRangeError);
}

TEST(HistoryChartTests, LoadSeriesSpreadOverThePlotWidthWithTheLastDrawnOnTop)
{
    QImage image(100, 140, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        LoadHistoryChartView::Draw(painter, image.size(), {{1, 1, 1}, {2, 2, 2}, {4, 4, 4}});
    }
    // Plot width 64: the middle sample at x = 32, y = 140 - 2 * 140 / 4.6.
    const QColor middle = image.pixelColor(32, static_cast<int>(std::lround(140 - 2 * 140 / 4.6)));
    const QColor orange(QStringLiteral("orange"));
    EXPECT_NEAR(middle.red(), orange.red(), 25) << middle.name().toStdString();
    EXPECT_NEAR(middle.green(), orange.green(), 25) << middle.name().toStdString();
    EXPECT_LT(middle.blue(), 80) << middle.name().toStdString();
    // A sample that is not a number is drawn at zero; the others still show.
    QImage garbled(100, 140, QImage::Format_ARGB32_Premultiplied);
    garbled.fill(Qt::white);
    {
        QPainter painter(&garbled);
        LoadHistoryChartView::Draw(painter, garbled.size(), {{1, 1, 1}, {std::nan(""), 2, 2}, {4, 4, 4}});
    }
    EXPECT_LT(garbled.pixelColor(32, static_cast<int>(std::lround(140 - 2 * 140 / 4.6))).blue(), 80);
    // No curve reaches into the label strip.
    for (int y = 10; y < 130; y += 5) {
        const QColor pixel = image.pixelColor(66, y);
        EXPECT_EQ(pixel, QColor(Qt::white)) << y;
    }
}

TEST(HistoryChartTests, ViewsTakeSamplesFromGadgetsOrMarkupMaps)
{
    LoadHistoryChartView load;
    EXPECT_EQ(load.implicitHeight(), 140);
    load.setSamples({QVariantMap{{QStringLiteral("oneMin"), 1.5},
                                 {QStringLiteral("fiveMin"), 1.0},
                                 {QStringLiteral("fifteenMin"), 0.5}},
                     QVariant::fromValue(LoadSample{2, 3, 4})});
    EXPECT_EQ(load.Samples(), (QList<LoadSample>{{1.5, 1.0, 0.5}, {2, 3, 4}}));

    UsageHistoryChartView usage;
    usage.SetSamples({{10, 20}, {30, 40}});
    EXPECT_EQ(usage.samples().size(), 2);
    EXPECT_EQ(usage.Samples(), (QList<UsageSample>{{10, 20}, {30, 40}}));
    usage.setSamples({QVariantMap{{QStringLiteral("cpuPercent"), 5}, {QStringLiteral("ramPercent"), 6}}});
    EXPECT_EQ(usage.Samples(), (QList<UsageSample>{{5, 6}}));
}

} // namespace
} // namespace Tollgard::App::Controls
