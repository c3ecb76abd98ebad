#include "app/controls/CircularGaugeView.h"

#include "app/controls/SemanticColors.h"

#include <QLinearGradient>
#include <QLocale>
#include <QCache>
#include <QFontMetricsF>
#include <QPainter>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

namespace Tollgard::App::Controls {

CircularGaugeView::CircularGaugeView(QQuickItem* parent)
    : QQuickPaintedItem(parent), m_gaugeColor(QColor(QStringLiteral("dodgerblue")))
{
    setImplicitSize(64, 64);
    setAntialiasing(true);
    m_animation.setDuration(AnimationMilliseconds);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { SetDisplayed(value.toDouble()); });
    RepaintOnAppearanceChange(this);
}

void CircularGaugeView::setPercentage(double percentage)
{
    // A reading that is not a number draws an empty ring with the missing
    // value's text: NaN would survive every clamp and print as "nan%", and
    // "0%" would claim a reading the host never gave.
    const bool missing = std::isnan(percentage);
    if (missing) {
        percentage = 0;
    }
    if (missing != m_missing) {
        m_missing = missing;
        update();
    }
    if (percentage == m_percentage) {
        return;
    }
    m_percentage = percentage;
    emit percentageChanged();
    // Start from what is drawn now, not from the old target.
    m_animation.stop();
    m_animation.setStartValue(m_displayed);
    m_animation.setEndValue(percentage);
    m_animation.start();
}

void CircularGaugeView::setGaugeColor(const QColor& colour)
{
    if (colour == m_gaugeColor) {
        return;
    }
    m_gaugeColor = colour;
    emit gaugeColorChanged();
    update();
}

void CircularGaugeView::setUseSeverityRamp(bool use)
{
    if (use == m_useSeverityRamp) {
        return;
    }
    m_useSeverityRamp = use;
    emit useSeverityRampChanged();
    update();
}

void CircularGaugeView::SetDisplayed(double value)
{
    // Repaint only when the picture changes: the ring moves in half-percent
    // steps and the text in whole percents, and the slow end of an animation
    // often stays within both.
    const auto picture = [](double percentage) {
        const double clamped = std::clamp(percentage, 0.0, 100.0);
        return std::pair{std::lround(clamped * 2), std::lround(clamped)};
    };
    const bool changed = picture(value) != picture(m_displayed);
    m_displayed = value;
    emit displayedPercentageChanged();
    if (changed) {
        update();
    }
}

QColor CircularGaugeView::RingColor() const
{
    const double clamped = std::clamp(m_displayed, 0.0, 100.0);
    return m_useSeverityRamp ? SeverityColor(clamped) : m_gaugeColor;
}

void CircularGaugeView::paint(QPainter* painter)
{
    const auto side = static_cast<float>(std::min(width(), height()));
    if (side <= 0) {
        return;
    }
    const double percentage = std::clamp(m_displayed, 0.0, 100.0);
    // The ramp's colour of the drawn step, so every gauge at that step shares
    // one cached ring.
    const double step = static_cast<double>(std::lround(percentage * 2)) / 2;
    const QColor colour = m_useSeverityRamp ? SeverityColor(step) : m_gaugeColor;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    painter->drawImage(QRectF(0, 0, side, side), RingImage(side, ratio, percentage, colour));
    DrawText(*painter, side, m_missing ? std::numeric_limits<double>::quiet_NaN() : percentage);
}

namespace {

// A square transparent image of `size` points at the given pixel ratio.
std::unique_ptr<QImage> BlankSquare(float size, qreal devicePixelRatio)
{
    const int pixels = static_cast<int>(std::ceil(size * devicePixelRatio));
    auto image = std::make_unique<QImage>(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image->setDevicePixelRatio(devicePixelRatio);
    image->fill(Qt::transparent);
    return image;
}

} // namespace

QImage CircularGaugeView::RingImage(float size, qreal devicePixelRatio, double percentage, const QColor& ringColour)
{
    const int steps = static_cast<int>(std::lround(percentage * 2));
    const bool dark = SurfaceTheme::IsDark();
    const QString key = QStringLiteral("%1/%2/%3/%4/%5")
                            .arg(size)
                            .arg(devicePixelRatio)
                            .arg(steps)
                            .arg(ringColour.rgba())
                            .arg(dark ? 1 : 0);
    // UI thread only; at most a few megabytes of small images.
    static QCache<QString, QImage> cache(16 * 1024 * 1024);
    if (const QImage* cached = cache.object(key)) {
        return *cached;
    }
    // The track is the same at every step and costs most to rasterise (an
    // antialiased stroke): each step starts from a copy of it and adds its
    // segment, so a page of gauges animating through new steps rasterises
    // only segments.
    static QCache<QString, QImage> tracks(1024 * 1024);
    const QString trackKey = QStringLiteral("%1/%2/%3").arg(size).arg(devicePixelRatio).arg(dark ? 1 : 0);
    const QImage* track = tracks.object(trackKey);
    if (!track) {
        auto drawn = BlankSquare(size, devicePixelRatio);
        {
            QPainter painter(drawn.get());
            DrawTrack(painter, size);
        }
        track = drawn.get();
        const auto cost = static_cast<int>(drawn->sizeInBytes());
        tracks.insert(trackKey, drawn.release(), cost);
    }
    auto image = std::make_unique<QImage>(track->copy());
    image->setDevicePixelRatio(devicePixelRatio);
    {
        QPainter painter(image.get());
        DrawSegment(painter, size, steps / 2.0, ringColour);
    }
    const QImage result = *image;
    const auto cost = static_cast<int>(image->sizeInBytes());
    cache.insert(key, image.release(), cost);
    return result;
}

QColor CircularGaugeView::SeverityColor(double percentage)
{
    const QColor success = SemanticColors::Success();
    const QColor warning = SemanticColors::Warning();
    const QColor danger = SemanticColors::Danger();
    if (percentage <= 70) {
        return success;
    }
    if (percentage >= 90) {
        return danger;
    }
    const double t = (percentage - 70) / 20;
    return t < 0.5 ? Lerp(success, warning, t / 0.5) : Lerp(warning, danger, (t - 0.5) / 0.5);
}

QColor CircularGaugeView::Lerp(const QColor& a, const QColor& b, double t)
{
    const auto channel = [t](float from, float to) { return static_cast<float>(from + (to - from) * t); };
    return QColor::fromRgbF(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()), channel(a.blueF(), b.blueF()),
                            1.0F);
}

QPointF CircularGaugeView::PolarPoint(float centreX, float centreY, float radius, float angleDegrees)
{
    const float t = angleDegrees * std::numbers::pi_v<float> / 180.0F;
    return {centreX + radius * std::cos(t), centreY - radius * std::sin(t)};
}

QPainterPath CircularGaugeView::BuildRingPath(float centreX, float centreY, float outerRadius, float innerRadius,
                                              float sweepDegrees)
{
    const int steps = std::max(1, static_cast<int>(std::ceil(sweepDegrees / 2.0F)));
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(PolarPoint(centreX, centreY, outerRadius, 90));
    for (int j = 1; j <= steps; ++j) {
        path.lineTo(PolarPoint(centreX, centreY, outerRadius, 90 - std::min(2.0F * j, sweepDegrees)));
    }
    path.lineTo(PolarPoint(centreX, centreY, innerRadius, 90 - sweepDegrees));
    for (int i = steps - 1; i >= 0; --i) {
        path.lineTo(PolarPoint(centreX, centreY, innerRadius, 90 - 2.0F * i));
    }
    path.closeSubpath();
    return path;
}

void CircularGaugeView::Draw(QPainter& painter, QSizeF surface, double percentage, const QColor& ringColour)
{
    const auto size = static_cast<float>(std::min(surface.width(), surface.height()));
    if (size <= 0) {
        return;
    }
    DrawRing(painter, size, percentage, ringColour);
    DrawText(painter, size, percentage);
}

void CircularGaugeView::DrawRing(QPainter& painter, float size, double percentage, const QColor& ringColour)
{
    DrawTrack(painter, size);
    DrawSegment(painter, size, percentage, ringColour);
}

void CircularGaugeView::DrawTrack(QPainter& painter, float size)
{
    const float stroke = size * 0.14F;
    const QRectF ring(stroke / 2, stroke / 2, size - stroke, size - stroke);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(SurfaceTheme::FaintOverlay(), stroke));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);
}

void CircularGaugeView::DrawSegment(QPainter& painter, float size, double percentage, const QColor& ringColour)
{
    if (percentage <= 0) {
        return;
    }
    const float stroke = size * 0.14F;
    const QRectF ring(stroke / 2, stroke / 2, size - stroke, size - stroke);
    painter.setRenderHint(QPainter::Antialiasing);
    const float centre = size / 2;
    const auto sweep = static_cast<float>(percentage / 100 * 360);
    const QPainterPath path = BuildRingPath(centre, centre, size / 2, size / 2 - stroke, sweep);
    QLinearGradient gradient(ring.bottomLeft(), ring.topRight());
    QColor faded = ringColour;
    faded.setAlphaF(0.55F);
    gradient.setColorAt(0, faded);
    gradient.setColorAt(1, ringColour);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawPath(path);
}

QString CircularGaugeView::GaugeText(double percentage)
{
    if (std::isnan(percentage)) {
        return QStringLiteral("\u2014");
    }
    return QLocale().toString(percentage, 'f', 0) + QLatin1Char('%');
}

void CircularGaugeView::DrawText(QPainter& painter, float size, double percentage)
{
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * 0.28F))));
    const QString text = GaugeText(percentage);
    // "100%" would touch the ring: the text keeps a margin inside the hole.
    const float room = size * 0.62F;
    const auto wide = static_cast<float>(QFontMetricsF(font).horizontalAdvance(text));
    if (wide > room) {
        font.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * room / wide))));
    }
    painter.setFont(font);
    painter.setPen(SurfaceTheme::PrimaryText());
    const QRectF square(0, 0, size, size);
    painter.setClipRect(square);
    painter.drawText(square, Qt::AlignCenter, text);
    painter.setClipping(false);
}

} // namespace Tollgard::App::Controls
