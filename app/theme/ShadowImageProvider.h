#pragma once

#include <QQuickImageProvider>

namespace Tollgard::App::Theme {

// Nine-patch drop-shadow images, so every card shares one small texture per
// shadow kind instead of running a blur per item (Qt 6.4 has no MultiEffect,
// and the software renderer draws no shader effects). The image id is
// "<blur radius>/<corner radius>": an opaque black rounded square blurred
// with a Gaussian of sigma blur/2. Its borders (Margin + corner radius) stay
// fixed and the middle stretches; the item's opacity gives the strength.
class ShadowImageProvider : public QQuickImageProvider {
public:
    static const QString Id;

    ShadowImageProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // How far the shadow reaches beyond the shape's edges for a blur radius.
    static int Margin(double blurRadius);
    static QImage Render(double blurRadius, double cornerRadius);
};

} // namespace Tollgard::App::Theme
