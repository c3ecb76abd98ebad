#include "app/controls/SemanticColors.h"

#include "app/theme/PaletteTable.h"
#include "app/theme/ThemeController.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace Tollgard::App::Controls {

using Theme::PaletteColor;
using Theme::ThemeController;

namespace {

QColor Pick(QStringView lightKey, QStringView darkKey)
{
    return PaletteColor(SemanticColors::IsDark() ? darkKey : lightKey);
}

QColor WithAlpha(QColor colour, float alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

} // namespace

bool SemanticColors::IsDark()
{
    const auto* controller = ThemeController::Current();
    return controller == nullptr || controller->isDark();
}

QColor SemanticColors::Accent() { return Pick(u"AccentLight", u"AccentDark"); }
QColor SemanticColors::Success() { return Pick(u"SuccessLight", u"SuccessDark"); }
QColor SemanticColors::Warning() { return Pick(u"WarningLight", u"WarningDark"); }
QColor SemanticColors::Danger() { return Pick(u"DangerLight", u"DangerDark"); }

bool SurfaceTheme::IsDark() { return SemanticColors::IsDark(); }
QColor SurfaceTheme::PrimaryText() { return Pick(u"TextPrimaryLight", u"TextPrimaryDark"); }

QColor SurfaceTheme::FaintOverlay() { return IsDark() ? WithAlpha(Qt::white, 0.15F) : WithAlpha(Qt::black, 0.12F); }

QColor SurfaceTheme::FaintGridline() { return IsDark() ? WithAlpha(Qt::white, 0.10F) : WithAlpha(Qt::black, 0.08F); }

void RepaintOnAppearanceChange(QQuickItem* item)
{
    if (auto* controller = ThemeController::Current()) {
        QObject::connect(controller, &ThemeController::appearanceChanged, item, [item] { item->update(); });
    }
}

SemanticColorsSingleton::SemanticColorsSingleton(QObject* parent) : QObject(parent)
{
    if (auto* controller = ThemeController::Current()) {
        connect(controller, &ThemeController::appearanceChanged, this, &SemanticColorsSingleton::changed);
    }
}

SemanticColorsSingleton* SemanticColorsSingleton::create(QQmlEngine* qmlEngine, QJSEngine*)
{
    return new SemanticColorsSingleton(qmlEngine);
}

} // namespace Tollgard::App::Controls
