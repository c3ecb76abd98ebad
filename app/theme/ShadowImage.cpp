#include "app/theme/ShadowImage.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPair>

#include <cmath>
#include <vector>

namespace Tollgard::App::Theme {

namespace {

std::vector<float> GaussianKernel(double sigma, int radius)
{
    std::vector<float> kernel(static_cast<size_t>(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double value = std::exp(-(i * i) / (2 * sigma * sigma));
        kernel[static_cast<size_t>(i + radius)] = static_cast<float>(value);
        sum += value;
    }
    for (auto& value : kernel) {
        value = static_cast<float>(value / sum);
    }
    return kernel;
}

// Separable blur of the alpha channel; the colour is black throughout, so a
// premultiplied image only needs its alpha.
void BlurAlpha(QImage& image, double sigma)
{
    const int radius = static_cast<int>(std::ceil(sigma * 3));
    if (radius <= 0) {
        return;
    }
    const auto kernel = GaussianKernel(sigma, radius);
    const int width = image.width();
    const int height = image.height();
    std::vector<float> alpha(static_cast<size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            alpha[static_cast<size_t>(y * width + x)] = static_cast<float>(qAlpha(line[x]));
        }
    }
    std::vector<float> pass(alpha.size());
    const auto convolve = [&](const std::vector<float>& from, std::vector<float>& to, bool horizontal) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                float sum = 0;
                for (int k = -radius; k <= radius; ++k) {
                    const int sx = horizontal ? x + k : x;
                    const int sy = horizontal ? y : y + k;
                    if (sx >= 0 && sx < width && sy >= 0 && sy < height) {
                        sum += from[static_cast<size_t>(sy * width + sx)] * kernel[static_cast<size_t>(k + radius)];
                    }
                }
                to[static_cast<size_t>(y * width + x)] = sum;
            }
        }
    };
    convolve(alpha, pass, true);
    convolve(pass, alpha, false);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = qBound(0, static_cast<int>(std::lround(alpha[static_cast<size_t>(y * width + x)])), 255);
            line[x] = qRgba(0, 0, 0, a);
        }
    }
}

} // namespace

ShadowImage::ShadowImage(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void ShadowImage::setBlurRadius(double radius)
{
    if (radius == m_blurRadius) {
        return;
    }
    m_blurRadius = radius;
    emit blurRadiusChanged();
    update();
}

void ShadowImage::setCornerRadius(double radius)
{
    if (radius == m_cornerRadius) {
        return;
    }
    m_cornerRadius = radius;
    emit cornerRadiusChanged();
    update();
}

namespace {

template<typename T>
bool Assign(T& member, const T& value)
{
    if (member == value) {
        return false;
    }
    member = value;
    return true;
}

} // namespace

void ShadowImage::setShadowColor(const QColor& colour)
{
    if (Assign(m_shadowColor, colour)) {
        emit shadowColorChanged();
        update();
    }
}

void ShadowImage::setShadowOpacity(double opacity)
{
    if (Assign(m_shadowOpacity, opacity)) {
        emit shadowOpacityChanged();
        update();
    }
}

void ShadowImage::setOffset(QPointF offset)
{
    if (Assign(m_offset, offset)) {
        emit offsetChanged();
        update();
    }
}

void ShadowImage::setSurfaceColor(const QColor& colour)
{
    if (Assign(m_surfaceColor, colour)) {
        emit surfaceColorChanged();
        update();
    }
}

void ShadowImage::setStrokeColor(const QColor& colour)
{
    if (Assign(m_strokeColor, colour)) {
        emit strokeColorChanged();
        update();
    }
}

void ShadowImage::setStrokeWidth(double width)
{
    if (Assign(m_strokeWidth, width)) {
        emit strokeWidthChanged();
        update();
    }
}

int ShadowImage::Margin(double blurRadius) { return static_cast<int>(std::ceil(std::max(0.0, blurRadius) * 1.5)); }

QImage ShadowImage::Render(double blurRadius, double cornerRadius, QRgb colour)
{
    const int margin = Margin(blurRadius);
    const int corner = static_cast<int>(std::ceil(std::max(0.0, cornerRadius)));
    // Two middle pixels are all the nine-patch stretches.
    const int side = 2 * (margin + corner) + 2;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(margin, margin, side - 2 * margin, side - 2 * margin), cornerRadius, cornerRadius);
        painter.fillPath(shape, Qt::black);
    }
    BlurAlpha(image, blurRadius / 2);
    if ((colour & 0x00ffffff) != 0) {
        // The blur keeps only the alpha; a shadow of another colour takes
        // that alpha over its own colour.
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), QColor::fromRgb(colour));
    }
    return image;
}

QImage ShadowImage::Patch(double blurRadius, double cornerRadius, QRgb colour)
{
    // UI thread only (painted items paint there with the software renderer
    // and the basic render loop), so a plain cache is enough; the few blur
    // and corner radii the theme uses keep it tiny.
    static QHash<QPair<QPair<double, double>, QRgb>, QImage> cache;
    const auto key = qMakePair(qMakePair(blurRadius, cornerRadius), colour | 0xff000000);
    auto found = cache.constFind(key);
    if (found == cache.constEnd()) {
        found = cache.insert(key, Render(blurRadius, cornerRadius, colour | 0xff000000));
    }
    return *found;
}

void ShadowImage::paint(QPainter* painter)
{
    const QImage patch = Patch(m_blurRadius, m_cornerRadius, m_shadowColor.rgb());
    const int fixed = Margin(m_blurRadius) + static_cast<int>(std::ceil(std::max(0.0, m_cornerRadius)));
    const int side = patch.width();
    const double width = this->width();
    const double height = this->height();
    if (width <= 0 || height <= 0) {
        return;
    }
    // Corners keep their size (shrunk evenly if the item is smaller than two
    // of them); edges and the middle stretch.
    const double cornerX = std::min<double>(fixed, width / 2);
    const double cornerY = std::min<double>(fixed, height / 2);
    const double sourceX[] = {0, double(fixed), double(side - fixed), double(side)};
    const double sourceY[] = {0, double(fixed), double(side - fixed), double(side)};
    const double targetX[] = {0, cornerX, width - cornerX, width};
    const double targetY[] = {0, cornerY, height - cornerY, height};
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setOpacity(m_shadowOpacity);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF target(QPointF(targetX[column], targetY[row]), QPointF(targetX[column + 1], targetY[row + 1]));
            const QRectF source(QPointF(sourceX[column], sourceY[row]), QPointF(sourceX[column + 1], sourceY[row + 1]));
            if (!target.isEmpty()) {
                painter->drawImage(target, patch, source);
            }
        }
    }
    painter->setOpacity(1);
    if (m_surfaceColor.alpha() == 0 && (m_strokeColor.alpha() == 0 || m_strokeWidth <= 0)) {
        return;
    }
    // The surface sits where the shadow's parent is: the margin in, less the
    // offset by which the shadow is moved.
    const int margin = Margin(m_blurRadius);
    const QRectF surface(margin - m_offset.x(), margin - m_offset.y(), width - 2 * margin, height - 2 * margin);
    const double inset = m_strokeColor.alpha() > 0 ? m_strokeWidth / 2 : 0;
    const QRectF shape = surface.adjusted(inset, inset, -inset, -inset);
    const double radius = std::max(0.0, m_cornerRadius - inset);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(m_surfaceColor);
    painter->setPen(m_strokeColor.alpha() > 0 && m_strokeWidth > 0 ? QPen(m_strokeColor, m_strokeWidth)
                                                                   : QPen(Qt::NoPen));
    painter->drawRoundedRect(shape, radius, radius);
}

} // namespace Tollgard::App::Theme
