#include "app/theme/ShadowImageProvider.h"

#include <QPainter>
#include <QPainterPath>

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

const QString ShadowImageProvider::Id = QStringLiteral("tollgardshadow");

ShadowImageProvider::ShadowImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

int ShadowImageProvider::Margin(double blurRadius)
{
    return static_cast<int>(std::ceil(blurRadius * 1.5));
}

QImage ShadowImageProvider::Render(double blurRadius, double cornerRadius)
{
    const int margin = Margin(blurRadius);
    const int corner = static_cast<int>(std::ceil(cornerRadius));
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
    return image;
}

QImage ShadowImageProvider::requestImage(const QString& id, QSize* size, const QSize&)
{
    const auto parts = id.split(QLatin1Char('/'));
    bool blurOk = false;
    bool cornerOk = false;
    const double blur = parts.value(0).toDouble(&blurOk);
    const double corner = parts.value(1).toDouble(&cornerOk);
    // Ids come from our own markup; anything else gets an empty image rather
    // than a huge allocation.
    if (parts.size() != 2 || !blurOk || !cornerOk || blur < 0 || blur > 64 || corner < 0 || corner > 128) {
        *size = QSize();
        return {};
    }
    QImage image = Render(blur, corner);
    *size = image.size();
    return image;
}

} // namespace Tollgard::App::Theme
