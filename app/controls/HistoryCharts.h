#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QStringList>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace Tollgard::App::Controls {

// One load-average sample of a host.
struct LoadSample {
    Q_GADGET
    Q_PROPERTY(double oneMin MEMBER OneMin)
    Q_PROPERTY(double fiveMin MEMBER FiveMin)
    Q_PROPERTY(double fifteenMin MEMBER FifteenMin)

public:
    double OneMin = 0;
    double FiveMin = 0;
    double FifteenMin = 0;

    bool operator==(const LoadSample&) const = default;
};

// One CPU and memory sample of a virtual machine or container, in percent.
struct UsageSample {
    Q_GADGET
    Q_PROPERTY(double cpuPercent MEMBER CpuPercent)
    Q_PROPERTY(double ramPercent MEMBER RamPercent)

public:
    double CpuPercent = 0;
    double RamPercent = 0;

    bool operator==(const UsageSample&) const = default;
};

// The curve drawing both charts share.
namespace ChartDrawing {

// A uniform Catmull-Rom spline through the points as cubic Bezier segments
// (single precision, the end points repeated). One point gives only the move;
// no points raises ArgumentOutOfRangeError.
QPainterPath BuildSmoothedPath(const QList<QPointF>& points);
// Fills under the curve with a vertical gradient over the whole height
// (fillAlpha at the top, transparent at the bottom) and strokes the curve.
void DrawSmoothedSeries(QPainter& painter, QSizeF area, const QList<QPointF>& points, const QColor& colour,
                        float fillAlpha);

} // namespace ChartDrawing

// What one chart draws: its series (value, colour, fill alpha) over a list of
// samples, and the number format of its axis labels.
struct ChartSeries {
    std::function<double(qsizetype)> Value;
    QColor Colour;
    float FillAlpha;
};

// The number format of a chart's axis labels, and the smallest step between
// two values that it still writes apart (1 for whole numbers).
struct ChartAxis {
    std::function<QString(double)> Format;
    double Resolution;
};

// Grid, labels and smoothed series for width x height; samples is the
// sample count, series read their values by index.
void DrawHistoryChart(QPainter& painter, QSizeF area, qsizetype samples, const QList<ChartSeries>& series,
                      const ChartAxis& axis);
// The top of the scale: 1.15 times the highest value, at least 0.115, and
// at least four of the axis's resolution, so that the five grid lines never
// share a label (a stopped machine's flat zero would label each "0").
// Values that are not finite count as zero here and where they are drawn.
double ChartScaleTop(qsizetype samples, const QList<ChartSeries>& series, double resolution);
// The labels of the five grid lines, top to bottom.
QStringList ChartAxisLabels(double top, const ChartAxis& axis);

// What the two chart views share: the page owns the history and hands over a
// fresh list after every poll (the view keeps none of its own), the view's
// requested height is 140, and it repaints on every change of samples or of
// the appearance.
class HistoryChartView : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QVariantList samples READ samples WRITE setSamples NOTIFY samplesChanged)

public:
    explicit HistoryChartView(QQuickItem* parent = nullptr);

    QVariantList samples() const { return m_samples; }
    void setSamples(const QVariantList& samples);

signals:
    void samplesChanged();

protected:
    // Reads the new list into the view's own sample type.
    virtual void TakeSamples(const QVariantList& samples) = 0;

private:
    QVariantList m_samples;
};

// Samples are LoadSample values or maps with oneMin, fiveMin and fifteenMin.
class LoadHistoryChartView : public HistoryChartView {
    Q_OBJECT
    QML_ELEMENT

public:
    using HistoryChartView::HistoryChartView;

    void SetSamples(const QList<LoadSample>& samples);
    const QList<LoadSample>& Samples() const { return m_values; }

    void paint(QPainter* painter) override;
    static void Draw(QPainter& painter, QSizeF area, const QList<LoadSample>& samples);
    // The five labels Draw writes beside the grid, top to bottom.
    static QStringList AxisLabels(const QList<LoadSample>& samples);

protected:
    void TakeSamples(const QVariantList& samples) override;

private:
    QList<LoadSample> m_values;
};

// Samples are UsageSample values or maps with cpuPercent and ramPercent.
// The series' colours are there for a legend beside the chart.
class UsageHistoryChartView : public HistoryChartView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor cpuColor READ CpuColor CONSTANT)
    Q_PROPERTY(QColor ramColor READ RamColor CONSTANT)

public:
    using HistoryChartView::HistoryChartView;

    static QColor CpuColor();
    static QColor RamColor();

    void SetSamples(const QList<UsageSample>& samples);
    const QList<UsageSample>& Samples() const { return m_values; }

    void paint(QPainter* painter) override;
    static void Draw(QPainter& painter, QSizeF area, const QList<UsageSample>& samples);
    // The five labels Draw writes beside the grid, top to bottom.
    static QStringList AxisLabels(const QList<UsageSample>& samples);

protected:
    void TakeSamples(const QVariantList& samples) override;

private:
    QList<UsageSample> m_values;
};

} // namespace Tollgard::App::Controls
