#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

namespace Tollgard::App::Theme {

// A drop shadow's four values. The two card shadows are single objects: every
// card and the tab bar share the one of the current appearance, and a shadow
// never changes its own values.
class ShadowSpec : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The card shadows come from Theme")
    Q_PROPERTY(QColor color READ color CONSTANT)
    Q_PROPERTY(double opacity READ opacity CONSTANT)
    Q_PROPERTY(double blurRadius READ blurRadius CONSTANT)
    Q_PROPERTY(QPointF offset READ offset CONSTANT)

public:
    ShadowSpec(QColor color, float opacity, float blurRadius, QPointF offset, QObject* parent = nullptr)
        : QObject(parent), m_color(color), m_opacity(opacity), m_blurRadius(blurRadius), m_offset(offset)
    {
    }

    QColor color() const { return m_color; }
    double opacity() const { return m_opacity; }
    double blurRadius() const { return m_blurRadius; }
    QPointF offset() const { return m_offset; }

private:
    QColor m_color;
    float m_opacity;
    float m_blurRadius;
    QPointF m_offset;
};

} // namespace Tollgard::App::Theme
