#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

namespace Tollgard::App::Controls {

// The ring gauge for CPU, memory and disk percentages: a faint full track, a
// gradient ring segment clockwise from twelve o'clock and the value as bold
// centred text. A new percentage animates over 450 ms from the value drawn at
// that moment, so the ring never jumps.
class CircularGaugeView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double percentage READ percentage WRITE setPercentage NOTIFY percentageChanged)
    Q_PROPERTY(QColor gaugeColor READ gaugeColor WRITE setGaugeColor NOTIFY gaugeColorChanged)
    Q_PROPERTY(bool useSeverityRamp READ useSeverityRamp WRITE setUseSeverityRamp NOTIFY useSeverityRampChanged)
    Q_PROPERTY(double displayedPercentage READ displayedPercentage NOTIFY displayedPercentageChanged)

public:
    static constexpr int AnimationMilliseconds = 450;

    explicit CircularGaugeView(QQuickItem* parent = nullptr);

    double percentage() const { return m_percentage; }
    void setPercentage(double percentage);
    QColor gaugeColor() const { return m_gaugeColor; }
    void setGaugeColor(const QColor& colour);
    bool useSeverityRamp() const { return m_useSeverityRamp; }
    void setUseSeverityRamp(bool use);
    double displayedPercentage() const { return m_displayed; }

    // The colour the ring is drawn in now.
    QColor RingColor() const;

    void paint(QPainter* painter) override;

    // Success up to 70 %, danger from 90 %, blended through warning (at 80 %)
    // between; colours of the appearance in force.
    static QColor SeverityColor(double percentage);
    static QColor Lerp(const QColor& a, const QColor& b, double t);
    // Paints the gauge for a clamped percentage into the square at the top
    // left of a surface of the given size: DrawRing, then DrawText.
    static void Draw(QPainter& painter, QSizeF surface, double percentage, const QColor& ringColour);
    // The track and the ring segment.
    static void DrawRing(QPainter& painter, float size, double percentage, const QColor& ringColour);
    // The faint full circle under the segment.
    static void DrawTrack(QPainter& painter, float size);
    // The gradient segment of a percentage (nothing at 0).
    static void DrawSegment(QPainter& painter, float size, double percentage, const QColor& ringColour);
    // The value as bold centred text.
    static void DrawText(QPainter& painter, float size, double percentage);
    // The centre text of a percentage ("42%"; the missing value's "—" for a
    // value that is not a number).
    static QString GaugeText(double percentage);
    // The track and ring as an image, shared by every gauge of the process:
    // rasterising an antialiased ring costs far more than copying it, and a
    // page of gauges animates them all at once. The percentage is taken in
    // steps of half a percent (under the ring's own 2-degree vertex spacing).
    static QImage RingImage(float size, qreal devicePixelRatio, double percentage, const QColor& ringColour);
    // The ring segment as a closed polygon, one vertex every 2 degrees on each
    // arc; 90 degrees is twelve o'clock and the sweep runs clockwise.
    static QPainterPath BuildRingPath(float centreX, float centreY, float outerRadius, float innerRadius,
                                      float sweepDegrees);
    static QPointF PolarPoint(float centreX, float centreY, float radius, float angleDegrees);

signals:
    void percentageChanged();
    void gaugeColorChanged();
    void useSeverityRampChanged();
    void displayedPercentageChanged();

private:
    void SetDisplayed(double value);

    double m_percentage = 0;
    // The last reading was not a number: the ring is empty, the text missing.
    bool m_missing = false;
    QColor m_gaugeColor;
    bool m_useSeverityRamp = false;
    double m_displayed = 0;
    QVariantAnimation m_animation;
};

} // namespace Tollgard::App::Controls
