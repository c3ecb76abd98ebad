#include "app/controls/HistoryCharts.h"

#include "app/controls/DisplayFormat.h"
#include "app/controls/SemanticColors.h"
#include "core/common/Errors.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Tollgard::App::Controls {

namespace {

constexpr double ChartHeight = 140;
constexpr float LabelStrip = 36;

// Fixed named colours, the same in both appearances.
const QColor LabelColour(QStringLiteral("gray"));
const QColor OneMinuteColour(QStringLiteral("dodgerblue"));
const QColor FiveMinuteColour(QStringLiteral("mediumpurple"));
const QColor FifteenMinuteColour(QStringLiteral("orange"));
const QColor CpuColour(QStringLiteral("dodgerblue"));
const QColor RamColour(QStringLiteral("mediumseagreen"));

double Member(const QVariant& value, const char* name)
{
    return value.toMap().value(QString::fromLatin1(name)).toDouble();
}

template<typename Sample>
Sample FromVariant(const QVariant& value);

template<>
LoadSample FromVariant<LoadSample>(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<LoadSample>()) {
        return value.value<LoadSample>();
    }
    return {Member(value, "oneMin"), Member(value, "fiveMin"), Member(value, "fifteenMin")};
}

template<>
UsageSample FromVariant<UsageSample>(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<UsageSample>()) {
        return value.value<UsageSample>();
    }
    return {Member(value, "cpuPercent"), Member(value, "ramPercent")};
}

template<typename Sample>
QList<Sample> FromVariants(const QVariantList& values)
{
    QList<Sample> result;
    result.reserve(values.size());
    for (const auto& value : values) {
        result.append(FromVariant<Sample>(value));
    }
    return result;
}

template<typename Sample>
QVariantList ToVariants(const QList<Sample>& samples)
{
    QVariantList result;
    result.reserve(samples.size());
    for (const auto& sample : samples) {
        result.append(QVariant::fromValue(sample));
    }
    return result;
}

} // namespace

namespace ChartDrawing {

QPainterPath BuildSmoothedPath(const QList<QPointF>& points)
{
    if (points.isEmpty()) {
        throw Core::ArgumentOutOfRangeError(Core::FailureKind::Failed,
                                            QStringLiteral("A smoothed path needs at least one point"));
    }
    const auto n = points.size();
    const auto at = [&](qsizetype i) {
        const QPointF& p = points[std::clamp<qsizetype>(i, 0, n - 1)];
        return std::pair{static_cast<float>(p.x()), static_cast<float>(p.y())};
    };
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(points.first());
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const auto [ax, ay] = at(i - 1);
        const auto [bx, by] = at(i);
        const auto [cx, cy] = at(i + 1);
        const auto [dx, dy] = at(i + 2);
        const QPointF first(bx + (cx - ax) / 6.0F, by + (cy - ay) / 6.0F);
        const QPointF second(cx - (dx - bx) / 6.0F, cy - (dy - by) / 6.0F);
        path.cubicTo(first, second, QPointF(cx, cy));
    }
    return path;
}

void DrawSmoothedSeries(QPainter& painter, QSizeF area, const QList<QPointF>& points, const QColor& colour,
                        float fillAlpha)
{
    if (points.size() < 2) {
        return;
    }
    const QPainterPath line = BuildSmoothedPath(points);
    QPainterPath fill = line;
    fill.lineTo(points.last().x(), area.height());
    fill.lineTo(points.first().x(), area.height());
    fill.closeSubpath();

    QLinearGradient gradient(0, 0, 0, area.height());
    QColor top = colour;
    top.setAlphaF(fillAlpha);
    QColor bottom = colour;
    bottom.setAlphaF(0);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawPath(fill);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, 2));
    painter.drawPath(line);
}

} // namespace ChartDrawing

// A value that is not finite (a garbled poll) counts as zero: taken as it is,
// one such sample would make the whole scale NaN and blank every curve.
namespace {

double Finite(double value) { return std::isfinite(value) ? value : 0.0; }

} // namespace

double ChartScaleTop(qsizetype samples, const QList<ChartSeries>& series, double resolution)
{
    double top = 0.1;
    for (qsizetype i = 0; i < samples; ++i) {
        for (const auto& one : series) {
            top = std::max(top, Finite(one.Value(i)));
        }
    }
    // Four bands of at least one step each: labels one step apart always
    // differ once rounded to that step.
    return std::max(top * 1.15, 4 * resolution);
}

QStringList ChartAxisLabels(double top, const ChartAxis& axis)
{
    QStringList labels;
    for (int i = 0; i <= 4; ++i) {
        labels.append(axis.Format(top * (4 - i) / 4));
    }
    return labels;
}

void DrawHistoryChart(QPainter& painter, QSizeF area, qsizetype samples, const QList<ChartSeries>& series,
                      const ChartAxis& axis)
{
    const auto width = static_cast<float>(area.width());
    const auto height = static_cast<float>(area.height());
    const float plotWidth = width - LabelStrip;
    const double top = ChartScaleTop(samples, series, axis.Resolution);
    const QStringList labels = ChartAxisLabels(top, axis);
    painter.setRenderHint(QPainter::Antialiasing);

    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    for (int i = 0; i <= 4; ++i) {
        const float y = height * static_cast<float>(i) / 4.0F;
        painter.setPen(QPen(SurfaceTheme::FaintGridline(), 1));
        painter.drawLine(QPointF(0, y), QPointF(plotWidth, y));
        // The top and bottom labels stay inside the chart instead of being cut.
        const QRectF box(plotWidth + 4, std::clamp(y - 6.0F, 0.0F, std::max(0.0F, height - 12.0F)), 32, 12);
        painter.setPen(LabelColour);
        painter.save();
        painter.setClipRect(box);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, labels.at(i));
        painter.restore();
    }
    if (samples < 2) {
        return;
    }
    for (const auto& one : series) {
        QList<QPointF> points;
        points.reserve(samples);
        for (qsizetype i = 0; i < samples; ++i) {
            const float x = plotWidth * static_cast<float>(i) / static_cast<float>(samples - 1);
            const auto scaled = static_cast<float>(Finite(one.Value(i)) / top * height);
            points.append(QPointF(x, height - scaled));
        }
        ChartDrawing::DrawSmoothedSeries(painter, area, points, one.Colour, one.FillAlpha);
    }
}

HistoryChartView::HistoryChartView(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setImplicitHeight(ChartHeight);
    setAntialiasing(true);
    RepaintOnAppearanceChange(this);
}

void HistoryChartView::setSamples(const QVariantList& samples)
{
    m_samples = samples;
    TakeSamples(samples);
    emit samplesChanged();
    update();
}

void LoadHistoryChartView::TakeSamples(const QVariantList& samples) { m_values = FromVariants<LoadSample>(samples); }

void LoadHistoryChartView::SetSamples(const QList<LoadSample>& samples) { setSamples(ToVariants(samples)); }

void LoadHistoryChartView::paint(QPainter* painter) { Draw(*painter, size(), m_values); }

namespace {

QList<ChartSeries> LoadSeries(const QList<LoadSample>& samples)
{
    return {
        {[&](qsizetype i) { return samples[i].OneMin; }, OneMinuteColour, 0.28F},
        {[&](qsizetype i) { return samples[i].FiveMin; }, FiveMinuteColour, 0.18F},
        {[&](qsizetype i) { return samples[i].FifteenMin; }, FifteenMinuteColour, 0.12F},
    };
}

// Two decimals.
const ChartAxis LoadAxis{[](double value) { return DisplayFormat::LoadNumber(value); }, 0.01};

QList<ChartSeries> UsageSeries(const QList<UsageSample>& samples)
{
    return {
        {[&](qsizetype i) { return samples[i].CpuPercent; }, CpuColour, 0.28F},
        {[&](qsizetype i) { return samples[i].RamPercent; }, RamColour, 0.18F},
    };
}

// Whole numbers, as the unscaled byte rate is written.
const ChartAxis UsageAxis{[](double value) { return DisplayFormat::ByteRateNumber(value); }, 1};

} // namespace

void LoadHistoryChartView::Draw(QPainter& painter, QSizeF area, const QList<LoadSample>& samples)
{
    DrawHistoryChart(painter, area, samples.size(), LoadSeries(samples), LoadAxis);
}

QStringList LoadHistoryChartView::AxisLabels(const QList<LoadSample>& samples)
{
    return ChartAxisLabels(ChartScaleTop(samples.size(), LoadSeries(samples), LoadAxis.Resolution), LoadAxis);
}

QColor UsageHistoryChartView::CpuColor() { return CpuColour; }

QColor UsageHistoryChartView::RamColor() { return RamColour; }

void UsageHistoryChartView::TakeSamples(const QVariantList& samples) { m_values = FromVariants<UsageSample>(samples); }

void UsageHistoryChartView::SetSamples(const QList<UsageSample>& samples) { setSamples(ToVariants(samples)); }

void UsageHistoryChartView::paint(QPainter* painter) { Draw(*painter, size(), m_values); }

void UsageHistoryChartView::Draw(QPainter& painter, QSizeF area, const QList<UsageSample>& samples)
{
    DrawHistoryChart(painter, area, samples.size(), UsageSeries(samples), UsageAxis);
}

QStringList UsageHistoryChartView::AxisLabels(const QList<UsageSample>& samples)
{
    return ChartAxisLabels(ChartScaleTop(samples.size(), UsageSeries(samples), UsageAxis.Resolution), UsageAxis);
}

} // namespace Tollgard::App::Controls
