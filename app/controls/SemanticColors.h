#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;
class QQuickItem;

namespace Tollgard::App::Controls {

// Status colours for code that colours things itself (state texts, action
// buttons, drawn controls). Each read works the colour out anew from the
// palette and the appearance in force, so a theme change shows at the next
// read. Without a theme controller (before start-up) every read is dark.
class SemanticColors {
public:
    static bool IsDark();
    static QColor Accent();
    static QColor Success();
    static QColor Warning();
    static QColor Danger();
};

// The colours the ring gauge and the charts paint with.
class SurfaceTheme {
public:
    static bool IsDark();
    static QColor PrimaryText();
    // Black or white with a little alpha: the gauge's track and the charts'
    // grid lines.
    static QColor FaintOverlay();
    static QColor FaintGridline();
    static QColor Accent() { return SemanticColors::Accent(); }
    static QColor Success() { return SemanticColors::Success(); }
    static QColor Warning() { return SemanticColors::Warning(); }
    static QColor Danger() { return SemanticColors::Danger(); }
};

// Drawn controls read their colours on every paint; this repaints the item
// whenever the appearance in force changes (nothing before start-up).
void RepaintOnAppearanceChange(QQuickItem* item);

// SemanticColors for markup: the same values, with a change signal so that
// bindings follow the appearance.
class SemanticColorsSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SemanticColors)
    QML_SINGLETON
    Q_PROPERTY(bool isDark READ isDark NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor success READ success NOTIFY changed)
    Q_PROPERTY(QColor warning READ warning NOTIFY changed)
    Q_PROPERTY(QColor danger READ danger NOTIFY changed)

public:
    explicit SemanticColorsSingleton(QObject* parent = nullptr);
    static SemanticColorsSingleton* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    bool isDark() const { return SemanticColors::IsDark(); }
    QColor accent() const { return SemanticColors::Accent(); }
    QColor success() const { return SemanticColors::Success(); }
    QColor warning() const { return SemanticColors::Warning(); }
    QColor danger() const { return SemanticColors::Danger(); }

signals:
    void changed();
};

} // namespace Tollgard::App::Controls
