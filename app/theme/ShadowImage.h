#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace Tollgard::App::Theme {

// A drop shadow drawn as a nine-patch of one small blurred image per blur and
// corner radius, shared by every shadow of the process: a card's shadow costs
// nine image blits when its size changes and nothing per frame (Qt 6.4 has no
// MultiEffect, and the software renderer draws no shader effects). The image
// is an opaque black rounded square blurred with a Gaussian of sigma blur/2;
// its corners (Margin + corner radius) stay fixed and the edges stretch.
// CardShadow places it around its parent, offset by the shadow's offset.
//
// It can also paint the surface that casts the shadow (a card's fill and
// outline) into the same picture: one cached picture per card instead of a
// shadow and a rounded rectangle drawn again whenever a neighbour animates
// (Qt Quick's software renderer repaints every item in a dirty region).
class ShadowImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double blurRadius READ blurRadius WRITE setBlurRadius NOTIFY blurRadiusChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(double shadowOpacity READ shadowOpacity WRITE setShadowOpacity NOTIFY shadowOpacityChanged)
    Q_PROPERTY(QPointF offset READ offset WRITE setOffset NOTIFY offsetChanged)
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor NOTIFY shadowColorChanged)
    Q_PROPERTY(QColor surfaceColor READ surfaceColor WRITE setSurfaceColor NOTIFY surfaceColorChanged)
    Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor NOTIFY strokeColorChanged)
    Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)

public:
    explicit ShadowImage(QQuickItem* parent = nullptr);

    double blurRadius() const { return m_blurRadius; }
    void setBlurRadius(double radius);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    double shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(double opacity);
    QPointF offset() const { return m_offset; }
    void setOffset(QPointF offset);
    QColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(const QColor& colour);
    QColor surfaceColor() const { return m_surfaceColor; }
    void setSurfaceColor(const QColor& colour);
    QColor strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const QColor& colour);
    double strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(double width);

    void paint(QPainter* painter) override;

    // How far the shadow reaches beyond the shape's edges for a blur radius.
    static int Margin(double blurRadius);
    // The shared patch image (cached per blur and corner radius).
    static QImage Patch(double blurRadius, double cornerRadius, QRgb colour = 0xff000000);
    static QImage Render(double blurRadius, double cornerRadius, QRgb colour = 0xff000000);

signals:
    void blurRadiusChanged();
    void cornerRadiusChanged();
    void shadowOpacityChanged();
    void offsetChanged();
    void shadowColorChanged();
    void surfaceColorChanged();
    void strokeColorChanged();
    void strokeWidthChanged();

private:
    double m_blurRadius = 8;
    double m_cornerRadius = 12;
    double m_shadowOpacity = 1;
    QPointF m_offset;
    QColor m_shadowColor = Qt::black;
    QColor m_surfaceColor = Qt::transparent;
    QColor m_strokeColor = Qt::transparent;
    double m_strokeWidth = 0;
};

} // namespace Tollgard::App::Theme
