#include "app/theme/ThemeController.h"

#include "app/theme/BadgeKind.h"
#include "app/theme/DesktopAppearance.h"
#include "app/theme/PaletteTable.h"
#include "app/theme/ShadowImage.h"
#include "core/async/WaitFor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>

namespace Tollgard::App::Theme {

namespace {

QPointer<ThemeController>& CurrentController()
{
    static QPointer<ThemeController> current;
    return current;
}

} // namespace

ThemeController::ThemeController(std::shared_ptr<Core::Settings::IAppSettingsStore> settings, QDBusConnection bus,
                                 Fonts fonts, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_desktop(new DesktopAppearance(std::move(bus), this)),
      m_fonts(std::move(fonts)), m_cardShadowLight(new ShadowSpec(Qt::black, 0.1F, 8.0F, QPointF(0, 2), this)),
      m_cardShadowDark(new ShadowSpec(Qt::black, 0.35F, 10.0F, QPointF(0, 3), this))
{
    m_isDark = systemIsDark();
    connect(m_desktop, &DesktopAppearance::Changed, this, [this] {
        emit systemAppearanceChanged();
        Reevaluate();
    });
    CurrentController() = this;
    if (auto* application = QCoreApplication::instance()) {
        application->installEventFilter(this);
    }
}

ThemeController::~ThemeController() = default;

bool ThemeController::eventFilter(QObject* watched, QEvent* event)
{
    bool keyboard = m_keyboardFocus;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        keyboard = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        keyboard = false;
        break;
    default:
        break;
    }
    if (keyboard != m_keyboardFocus) {
        m_keyboardFocus = keyboard;
        emit keyboardFocusChanged();
    }
    return QObject::eventFilter(watched, event);
}

ThemeController* ThemeController::Current() { return CurrentController().data(); }

ThemeController* ThemeController::create(QQmlEngine*, QJSEngine*)
{
    auto* current = Current();
    if (current) {
        // Owned by whoever installed it, never by the QML engine.
        QJSEngine::setObjectOwnership(current, QJSEngine::CppOwnership);
    }
    return current;
}

void ThemeController::LoadStoredMode()
{
    if (!m_settings) {
        return;
    }
    const auto stored = Core::Async::WaitFor(m_settings->GetAppColorThemeAsync());
    const auto value = static_cast<int32_t>(stored);
    // Any value without a name (a future or damaged setting) follows the system.
    setMode(value == 1 ? Mode::Light : value == 2 ? Mode::Dark : Mode::System);
}

void ThemeController::setMode(Mode mode)
{
    if (mode != Mode::System && mode != Mode::Light && mode != Mode::Dark) {
        mode = Mode::System;
    }
    if (mode == m_mode) {
        return;
    }
    m_mode = mode;
    emit modeChanged();
    Reevaluate();
}

void ThemeController::chooseMode(Mode mode)
{
    setMode(mode);
    if (m_settings) {
        Core::Async::WaitFor(m_settings->SetAppColorThemeAsync(static_cast<Core::Settings::AppColorTheme>(m_mode)));
    }
}

int ThemeController::shadowMargin(double blurRadius) const { return ShadowImage::Margin(blurRadius); }

bool ThemeController::systemIsDark() const { return m_desktop->PrefersDark(); }

void ThemeController::Reevaluate()
{
    const bool dark = m_mode == Mode::Dark || (m_mode == Mode::System && systemIsDark());
    if (dark != m_isDark) {
        m_isDark = dark;
        emit appearanceChanged();
    }
}

QColor ThemeController::Pick(QStringView lightKey, QStringView darkKey) const
{
    return PaletteColor(m_isDark ? darkKey : lightKey);
}

QColor ThemeController::pageBackground() const { return Pick(u"PageBackgroundLight", u"PageBackgroundDark"); }
QColor ThemeController::cardBackground() const { return Pick(u"CardBackgroundLight", u"CardBackgroundDark"); }
QColor ThemeController::dialogStroke() const { return Pick(u"CardStrokeLight", u"Grey5"); }
QColor ThemeController::dialogDim() const
{
    QColor shade = PaletteColor(u"Black");
    shade.setAlphaF(m_isDark ? 0.65F : 0.5F);
    return shade;
}
QColor ThemeController::cardStroke() const { return Pick(u"CardStrokeLight", u"CardStrokeDark"); }
QColor ThemeController::textPrimary() const { return Pick(u"TextPrimaryLight", u"TextPrimaryDark"); }
QColor ThemeController::textSecondary() const { return Pick(u"TextSecondaryLight", u"TextSecondaryDark"); }
QColor ThemeController::accent() const { return Pick(u"AccentLight", u"AccentDark"); }
QColor ThemeController::danger() const { return Pick(u"DangerLight", u"DangerDark"); }
QColor ThemeController::warning() const { return Pick(u"WarningLight", u"WarningDark"); }
QColor ThemeController::success() const { return Pick(u"SuccessLight", u"SuccessDark"); }

QColor ThemeController::toneColor(int tone, bool dark) const { return ToneTextColor(static_cast<Tone>(tone), dark); }

QColor ThemeController::badgeStartColor(int kind) const { return BadgeGradientOf(static_cast<BadgeKind>(kind)).Start; }

QColor ThemeController::badgeEndColor(int kind) const { return BadgeGradientOf(static_cast<BadgeKind>(kind)).End; }

QColor ThemeController::toneMarkColor(int tone, bool dark) const
{
    const auto pick = [dark](QStringView light, QStringView darkKey) { return PaletteColor(dark ? darkKey : light); };
    switch (static_cast<Tone>(tone)) {
    case Tone::Success:
        return pick(u"SuccessLight", u"SuccessDark");
    case Tone::Warning:
        return pick(u"WarningLight", u"WarningDark");
    case Tone::Danger:
        return pick(u"DangerLight", u"DangerDark");
    case Tone::Accent:
        return pick(u"AccentLight", u"AccentDark");
    default:
        return pick(u"TextSecondaryLight", u"TextSecondaryDark");
    }
}

QColor ThemeController::ToneColor(Tone tone) const { return ToneTextColor(tone, m_isDark); }

QColor ThemeController::text() const { return Pick(u"Black", u"White"); }
QColor ThemeController::disabled() const { return Pick(u"Grey3", u"Grey6"); }
QColor ThemeController::pickerText() const { return Pick(u"Grey7", u"White"); }
QColor ThemeController::placeholder() const { return Pick(u"Grey2", u"Grey5"); }
QColor ThemeController::indicator() const { return Pick(u"AccentLight", u"White"); }

} // namespace Tollgard::App::Theme
