#pragma once

#include "app/theme/ShadowSpec.h"
#include "app/theme/Tone.h"
#include "core/settings/IAppSettingsStore.h"

#include <QColor>
#include <QDBusConnection>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace Tollgard::App::Theme {

class DesktopAppearance;

// The appearance in force (QML: Theme). The mode comes from the settings
// store; in System mode the desktop's preference decides. A change of the
// effective appearance only notifies: every colour in markup is a binding on
// isDark or on one of the role colours here, so pages re-evaluate their
// bindings and are never rebuilt.
class ThemeController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(bool isDark READ isDark NOTIFY appearanceChanged)
    Q_PROPERTY(bool systemIsDark READ systemIsDark NOTIFY systemAppearanceChanged)

    // The light/dark pairs of the palette's roles, resolved for the current
    // appearance.
    Q_PROPERTY(QColor pageBackground READ pageBackground NOTIFY appearanceChanged)
    Q_PROPERTY(QColor cardBackground READ cardBackground NOTIFY appearanceChanged)
    Q_PROPERTY(QColor cardStroke READ cardStroke NOTIFY appearanceChanged)
    Q_PROPERTY(QColor textPrimary READ textPrimary NOTIFY appearanceChanged)
    Q_PROPERTY(QColor textSecondary READ textSecondary NOTIFY appearanceChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY appearanceChanged)
    Q_PROPERTY(QColor danger READ danger NOTIFY appearanceChanged)
    Q_PROPERTY(QColor warning READ warning NOTIFY appearanceChanged)
    Q_PROPERTY(QColor success READ success NOTIFY appearanceChanged)
    // Black / White: the text of labels, text fields and radio buttons.
    Q_PROPERTY(QColor text READ text NOTIFY appearanceChanged)
    // Grey3 / Grey6: the usual colour of a disabled control's text or mark.
    Q_PROPERTY(QColor disabled READ disabled NOTIFY appearanceChanged)
    // Grey7 / White: the text of pickers.
    Q_PROPERTY(QColor pickerText READ pickerText NOTIFY appearanceChanged)
    // Grey2 / Grey5: placeholder text of text fields.
    Q_PROPERTY(QColor placeholder READ placeholder NOTIFY appearanceChanged)
    // AccentLight / White: indicators (busy, check box, progress).
    Q_PROPERTY(QColor indicator READ indicator NOTIFY appearanceChanged)

    Q_PROPERTY(QString primaryFont READ primaryFont CONSTANT)
    Q_PROPERTY(QString secondaryFont READ secondaryFont CONSTANT)
    Q_PROPERTY(QString iconFont READ iconFont CONSTANT)

    Q_PROPERTY(Tollgard::App::Theme::ShadowSpec* cardShadowLight READ cardShadowLight CONSTANT)
    Q_PROPERTY(Tollgard::App::Theme::ShadowSpec* cardShadowDark READ cardShadowDark CONSTANT)
    Q_PROPERTY(Tollgard::App::Theme::ShadowSpec* cardShadow READ cardShadow NOTIFY appearanceChanged)

public:
    // The stored values of AppColorTheme.
    enum class Mode : int32_t { System = 0, Light = 1, Dark = 2 };
    Q_ENUM(Mode)

    struct Fonts {
        QString Primary;
        QString Secondary;
        QString Icon;
    };

    // settings may be null (the mode then stays System until set); bus is
    // where the desktop portal is asked.
    ThemeController(std::shared_ptr<Core::Settings::IAppSettingsStore> settings, QDBusConnection bus, Fonts fonts,
                    QObject* parent = nullptr);
    ~ThemeController() override;

    // The controller QML and the static colour classes use: the one most
    // recently made that still lives, or null before any exists.
    static ThemeController* Current();
    static ThemeController* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    // Reads the stored mode (the store completes at once) and applies it.
    void LoadStoredMode();

    Mode mode() const { return m_mode; }
    // Applies a mode for this run only; chooseMode also stores it.
    void setMode(Mode mode);
    Q_INVOKABLE void chooseMode(Tollgard::App::Theme::ThemeController::Mode mode);
    // How far a shadow image reaches beyond its shape (see ShadowImage).
    Q_INVOKABLE int shadowMargin(double blurRadius) const;

    bool isDark() const { return m_isDark; }
    bool systemIsDark() const;

    QColor pageBackground() const;
    QColor cardBackground() const;
    QColor cardStroke() const;
    QColor textPrimary() const;
    QColor textSecondary() const;
    QColor accent() const;
    QColor danger() const;
    QColor warning() const;
    QColor success() const;
    // The colour of a tone (Tone.Success, ...) in the appearance in force;
    // None and Neutral give the secondary text colour. Bindings that call it
    // re-evaluate when the appearance changes because they also read isDark.
    Q_INVOKABLE QColor toneColor(int tone) const;
    QColor ToneColor(Tone tone) const;
    QColor text() const;
    QColor disabled() const;
    QColor pickerText() const;
    QColor placeholder() const;
    QColor indicator() const;

    QString primaryFont() const { return m_fonts.Primary; }
    QString secondaryFont() const { return m_fonts.Secondary; }
    QString iconFont() const { return m_fonts.Icon; }

    ShadowSpec* cardShadowLight() const { return m_cardShadowLight; }
    ShadowSpec* cardShadowDark() const { return m_cardShadowDark; }
    ShadowSpec* cardShadow() const { return m_isDark ? m_cardShadowDark : m_cardShadowLight; }

signals:
    void modeChanged();
    void appearanceChanged();
    void systemAppearanceChanged();

private:
    QColor Pick(QStringView lightKey, QStringView darkKey) const;
    void Reevaluate();

    std::shared_ptr<Core::Settings::IAppSettingsStore> m_settings;
    DesktopAppearance* m_desktop;
    Fonts m_fonts;
    ShadowSpec* m_cardShadowLight;
    ShadowSpec* m_cardShadowDark;
    Mode m_mode = Mode::System;
    bool m_isDark = false;
};

} // namespace Tollgard::App::Theme
