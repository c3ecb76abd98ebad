#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace Tollgard::App::Theme {

// A drop shadow drawn as a nine-patch of one small blurred image per blur and
// corner radius, shared by every shadow of the process: a card's shadow costs
// nine image blits when its size changes and nothing per frame (Qt 6.4 has no
// MultiEffect, and the software renderer draws no shader effects). The image
// is an opaque black rounded square blurred with a Gaussian of sigma blur/2;
// its corners (Margin + corner radius) stay fixed and the edges stretch. The
// item's opacity gives the shadow's strength; CardShadow places it.
class ShadowImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double blurRadius READ blurRadius WRITE setBlurRadius NOTIFY blurRadiusChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)

public:
    explicit ShadowImage(QQuickItem* parent = nullptr);

    double blurRadius() const { return m_blurRadius; }
    void setBlurRadius(double radius);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

    void paint(QPainter* painter) override;

    // How far the shadow reaches beyond the shape's edges for a blur radius.
    static int Margin(double blurRadius);
    // The shared patch image (cached per blur and corner radius).
    static QImage Patch(double blurRadius, double cornerRadius);
    static QImage Render(double blurRadius, double cornerRadius);

signals:
    void blurRadiusChanged();
    void cornerRadiusChanged();

private:
    double m_blurRadius = 8;
    double m_cornerRadius = 12;
};

} // namespace Tollgard::App::Theme
