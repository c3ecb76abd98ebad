#include "app/controls/CircularGaugeView.h"
#include "app/theme/PaletteTable.h"
#include "tests/support/QuickTestSupport.h"

#include <QAnimationDriver>
#include <QPainter>

#include <limits>

#include <gtest/gtest.h>

namespace Tollgard::App::Controls {
namespace {

using Theme::PaletteColor;
using Theme::ThemeController;

class CircularGaugeTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_theme.Install();
        m_theme.Theme->setMode(ThemeController::Mode::Light);
    }

    static QImage Paint(QSize surface, double percentage, const QColor& colour)
    {
        QImage image(surface, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        CircularGaugeView::Draw(painter, surface, percentage, colour);
        return image;
    }

    Tests::ThemedEngine m_theme;
};

TEST_F(CircularGaugeTests, SeverityRampBlendsSuccessWarningAndDangerByThreshold)
{
    const auto blend = [](QStringView a, QStringView b) {
        return CircularGaugeView::Lerp(PaletteColor(a), PaletteColor(b), 0.5);
    };
    struct Case {
        double Percentage;
        QColor Expected;
    };
    const Case light[] = {
        {0, PaletteColor(u"SuccessLight")},
        {70, PaletteColor(u"SuccessLight")},
        {75, blend(u"SuccessLight", u"WarningLight")},
        {80, PaletteColor(u"WarningLight")},
        {85, blend(u"WarningLight", u"DangerLight")},
        {90, PaletteColor(u"DangerLight")},
        {100, PaletteColor(u"DangerLight")},
    };
    for (const auto& one : light) {
        EXPECT_EQ(CircularGaugeView::SeverityColor(one.Percentage).rgb(), one.Expected.rgb()) << one.Percentage;
    }
    m_theme.Theme->setMode(ThemeController::Mode::Dark);
    EXPECT_EQ(CircularGaugeView::SeverityColor(95), PaletteColor(u"DangerDark"));
    EXPECT_EQ(CircularGaugeView::SeverityColor(80).rgb(), PaletteColor(u"WarningDark").rgb());

    // The blend ignores alpha and yields an opaque colour.
    const QColor mixed = CircularGaugeView::Lerp(QColor(0, 0, 0, 10), QColor(255, 255, 255, 20), 0.5);
    EXPECT_EQ(mixed.alpha(), 255);
    EXPECT_NEAR(mixed.red(), 128, 1);
}

TEST_F(CircularGaugeTests, RingPathHasAVertexEveryTwoDegreesOnEachArc)
{
    struct Case {
        float Sweep;
        int OuterSteps;
    };
    const Case cases[] = {{1.8F, 1}, {2.0F, 1}, {2.1F, 2}, {180.0F, 90}, {360.0F, 180}};
    for (const auto& one : cases) {
        const QPainterPath path = CircularGaugeView::BuildRingPath(50, 50, 50, 36, one.Sweep);
        // move, steps outer lines, the line to the inner end, steps inner
        // lines back, and the close.
        EXPECT_GE(path.elementCount(), 2 + 2 * one.OuterSteps) << one.Sweep;
        EXPECT_LE(path.elementCount(), 3 + 2 * one.OuterSteps) << one.Sweep;
        // Starts at twelve o'clock on the outer arc and ends there on the inner.
        const QPointF start = path.elementAt(0);
        EXPECT_NEAR(start.x(), 50, 1e-4);
        EXPECT_NEAR(start.y(), 0, 1e-4);
        const QPointF innerStart = path.elementAt(2 * one.OuterSteps + 1);
        EXPECT_NEAR(innerStart.x(), 50, 1e-4) << one.Sweep;
        EXPECT_NEAR(innerStart.y(), 14, 1e-4) << one.Sweep;
    }
    // Clockwise on screen: a quarter sweep ends at three o'clock.
    const QPainterPath quarter = CircularGaugeView::BuildRingPath(50, 50, 50, 36, 90);
    const QPointF end = quarter.elementAt(45);
    EXPECT_NEAR(end.x(), 100, 1e-3);
    EXPECT_NEAR(end.y(), 50, 1e-3);
}

TEST_F(CircularGaugeTests, ArcCoversTheRingInProportionToThePercentage)
{
    const QColor accent = PaletteColor(u"AccentLight");
    // Points on the middle of the band (size 100, stroke 14).
    const QPoint right(93, 50);
    const QPoint bottom(50, 93);
    const QPoint left(7, 50);
    const auto filled = [](const QColor& pixel) { return pixel.red() < 150 && pixel.blue() > 200; };
    const auto track = [](const QColor& pixel) { return pixel.red() > 200 && pixel.red() < 240; };

    const QImage zero = Paint({100, 100}, 0, accent);
    EXPECT_TRUE(track(zero.pixelColor(right))) << zero.pixelColor(right).name().toStdString();
    EXPECT_TRUE(track(zero.pixelColor(left)));

    const QImage half = Paint({100, 100}, 50, accent);
    EXPECT_TRUE(filled(half.pixelColor(right))) << half.pixelColor(right).name().toStdString();
    EXPECT_TRUE(filled(half.pixelColor(QPoint(60, 93))));
    EXPECT_TRUE(track(half.pixelColor(left))) << half.pixelColor(left).name().toStdString();

    const QImage full = Paint({100, 100}, 100, accent);
    for (const QPoint point : {right, bottom, left, QPoint(50, 7)}) {
        EXPECT_TRUE(filled(full.pixelColor(point))) << point.x() << "," << point.y();
    }
    // Outside the band and in the middle (away from the text) stays clear.
    EXPECT_EQ(full.pixelColor(QPoint(1, 1)), QColor(Qt::white));
}

TEST_F(CircularGaugeTests, CachedRingsMatchADirectDrawingOfTheirStepAndFollowTheAppearance)
{
    const QColor accent = PaletteColor(u"AccentLight");
    const auto direct = [&](double percentage) {
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        CircularGaugeView::DrawRing(painter, 64, percentage, accent);
        return image;
    };
    // 37.3 % is drawn as the 37.5 % step; 37.2 % as 37 %.
    EXPECT_EQ(CircularGaugeView::RingImage(64, 1, 37.3, accent), direct(37.5));
    EXPECT_EQ(CircularGaugeView::RingImage(64, 1, 37.2, accent), direct(37.0));
    const QImage light = CircularGaugeView::RingImage(64, 1, 0, accent);
    m_theme.Theme->setMode(ThemeController::Mode::Dark);
    const QImage dark = CircularGaugeView::RingImage(64, 1, 0, accent);
    // The track is black in the light appearance and white in the dark.
    EXPECT_EQ(qRed(light.pixel(60, 32)), 0);
    EXPECT_EQ(qRed(dark.pixel(60, 32)), qAlpha(dark.pixel(60, 32)));
    EXPECT_GT(qAlpha(dark.pixel(60, 32)), 0);
    EXPECT_EQ(CircularGaugeView::RingImage(64, 2, 0, accent).size(), QSize(128, 128));
}

TEST_F(CircularGaugeTests, AWideSurfaceDrawsTheSquareAtItsLeftEdge)
{
    const QImage image = Paint({100, 60}, 100, PaletteColor(u"AccentLight"));
    // Size 60, stroke 8.4: the band's middle at the right is x = 55.8.
    EXPECT_LT(image.pixelColor(QPoint(56, 30)).red(), 150);
    for (int x = 61; x < 100; x += 3) {
        for (int y = 0; y < 60; y += 3) {
            ASSERT_EQ(image.pixelColor(QPoint(x, y)), QColor(Qt::white)) << x << "," << y;
        }
    }
}

// Animation time that moves only when the test says so, so the checks do not
// depend on how busy the machine is.
class ManualAnimationDriver : public QAnimationDriver {
public:
    ManualAnimationDriver() { install(); }
    ~ManualAnimationDriver() override { uninstall(); }

    qint64 elapsed() const override { return m_time; }

    void Step(qint64 milliseconds, int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            // Qt registers a started animation with its timer by a queued call.
            QCoreApplication::processEvents();
            m_time += milliseconds;
            advance();
        }
    }

private:
    qint64 m_time = 0;
};

TEST_F(CircularGaugeTests, ANewPercentageAnimatesFromTheValueDrawnAtThatMoment)
{
    ManualAnimationDriver driver;
    CircularGaugeView gauge;
    gauge.setPercentage(100);
    EXPECT_EQ(gauge.displayedPercentage(), 0);
    driver.Step(16, 10);
    const double reached = gauge.displayedPercentage();
    ASSERT_GT(reached, 0);
    ASSERT_LT(reached, 100);

    gauge.setPercentage(0);
    // No jump: the next animation starts where the ring stood.
    EXPECT_NEAR(gauge.displayedPercentage(), reached, 1e-9);
    double highest = 0;
    for (int frame = 0; frame < 30; ++frame) {
        driver.Step(16);
        highest = std::max(highest, gauge.displayedPercentage());
    }
    EXPECT_EQ(gauge.displayedPercentage(), 0);
    EXPECT_LE(highest, reached + 1e-9);

    // Beyond 100 the value animates on but the ring and the ramp stop at 100.
    gauge.setUseSeverityRamp(true);
    gauge.setPercentage(150);
    driver.Step(16, 30);
    EXPECT_EQ(gauge.displayedPercentage(), 150);
    EXPECT_EQ(gauge.RingColor(), PaletteColor(u"DangerLight"));
    gauge.setUseSeverityRamp(false);
    EXPECT_EQ(gauge.RingColor(), gauge.gaugeColor());

    // A reading that is not a number draws an empty ring with the missing
    // value's text, never "nan%" and never a "0%" the host did not report.
    gauge.setPercentage(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(gauge.percentage(), 0);
    driver.Step(16, 30);
    EXPECT_EQ(gauge.displayedPercentage(), 0);
    EXPECT_EQ(CircularGaugeView::GaugeText(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("\u2014"));
}

} // namespace
} // namespace Tollgard::App::Controls
