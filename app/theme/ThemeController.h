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
    // Whether the user is moving by keyboard: true from a key press until
    // the next press of a pointer or a touch. The focus mark shows wherever
    // the focus is while it holds (also where a page, a dialog or a busy
    // button gives the focus back without a Tab), and never after a click.
    Q_PROPERTY(bool keyboardFocus READ keyboardFocus NOTIFY keyboardFocusChanged)

    // The light/dark pairs of the palette's roles, resolved for the current
    // appearance.
    Q_PROPERTY(QColor pageBackground READ pageBackground NOTIFY appearanceChanged)
    Q_PROPERTY(QColor cardBackground READ cardBackground NOTIFY appearanceChanged)
    Q_PROPERTY(QColor cardStroke READ cardStroke NOTIFY appearanceChanged)
    // The in-window dialog's surface (the card background pair), its edge and
    // the shade over the page behind it. In the dark appearance the card
    // surface is close to the page's, so the edge is a light grey and the
    // shade deeper: the dialog stands out from the page it covers.
    Q_PROPERTY(QColor dialogBackground READ dialogBackground NOTIFY appearanceChanged)
    Q_PROPERTY(QColor dialogStroke READ dialogStroke NOTIFY appearanceChanged)
    Q_PROPERTY(QColor dialogDim READ dialogDim NOTIFY appearanceChanged)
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

    // Sizes in logical pixels, so that markup names a step of the scale
    // instead of a number. Spacing (margins, paddings, gaps between items):
    Q_PROPERTY(int spacingXXSmall READ spacingXXSmall CONSTANT)
    Q_PROPERTY(int spacingXSmall READ spacingXSmall CONSTANT)
    Q_PROPERTY(int spacingSmall READ spacingSmall CONSTANT)
    Q_PROPERTY(int spacingMedium READ spacingMedium CONSTANT)
    Q_PROPERTY(int spacingLarge READ spacingLarge CONSTANT)
    Q_PROPERTY(int spacingXLarge READ spacingXLarge CONSTANT)
    Q_PROPERTY(int spacingXXLarge READ spacingXXLarge CONSTANT)
    // Two steps between those: compact (the lines of a small group, the
    // parts of a compact row) and row (the lines and parts of a row card,
    // the rows of a list or of a grid of figures).
    Q_PROPERTY(int spacingCompact READ spacingCompact CONSTANT)
    Q_PROPERTY(int spacingRow READ spacingRow CONSTANT)
    // The inset of a compact card: a row of a list, a summary tile, the
    // top and bottom of a dashboard card.
    Q_PROPERTY(int compactPadding READ compactPadding CONSTANT)
    // An overview card's sections, and the gauges side by side in it.
    Q_PROPERTY(int overviewSpacing READ overviewSpacing CONSTANT)
    Q_PROPERTY(int gaugeSpacing READ gaugeSpacing CONSTANT)
    // Corner radii: marks, controls (buttons), cards and dialogs, large cards.
    Q_PROPERTY(int radiusSmall READ radiusSmall CONSTANT)
    Q_PROPERTY(int radiusMedium READ radiusMedium CONSTANT)
    Q_PROPERTY(int radiusLarge READ radiusLarge CONSTANT)
    Q_PROPERTY(int radiusXLarge READ radiusXLarge CONSTANT)
    // Font pixel sizes; body is the standard size of every control.
    Q_PROPERTY(int fontSizeTiny READ fontSizeTiny CONSTANT)
    Q_PROPERTY(int fontSizeCaption READ fontSizeCaption CONSTANT)
    Q_PROPERTY(int fontSizeFootnote READ fontSizeFootnote CONSTANT)
    Q_PROPERTY(int fontSizeBody READ fontSizeBody CONSTANT)
    Q_PROPERTY(int fontSizeCallout READ fontSizeCallout CONSTANT)
    Q_PROPERTY(int fontSizeHeadline READ fontSizeHeadline CONSTANT)
    Q_PROPERTY(int fontSizeLarge READ fontSizeLarge CONSTANT)
    Q_PROPERTY(int fontSizeXLarge READ fontSizeXLarge CONSTANT)
    Q_PROPERTY(int fontSizeSubtitle READ fontSizeSubtitle CONSTANT)
    Q_PROPERTY(int fontSizeTitle READ fontSizeTitle CONSTANT)
    // The title of an empty list ("No endpoints yet").
    Q_PROPERTY(int fontSizeEmptyTitle READ fontSizeEmptyTitle CONSTANT)
    // The tracking of captions and section headers.
    Q_PROPERTY(double captionLetterSpacing READ captionLetterSpacing CONSTANT)
    // Glyph sizes of the icon font.
    Q_PROPERTY(int iconSizeSmall READ iconSizeSmall CONSTANT)
    Q_PROPERTY(int iconSizeMedium READ iconSizeMedium CONSTANT)
    Q_PROPERTY(int iconSizeLarge READ iconSizeLarge CONSTANT)
    Q_PROPERTY(int iconSizeXLarge READ iconSizeXLarge CONSTANT)
    // Gauge rings: a row's and an object page's, an overview card's, a
    // dashboard card's, a host's statistics.
    Q_PROPERTY(int gaugeSizeSmall READ gaugeSizeSmall CONSTANT)
    Q_PROPERTY(int gaugeSizeMedium READ gaugeSizeMedium CONSTANT)
    Q_PROPERTY(int gaugeSizeLarge READ gaugeSizeLarge CONSTANT)
    Q_PROPERTY(int gaugeSizeXLarge READ gaugeSizeXLarge CONSTANT)
    // A button's padding: left and right, top and bottom.
    Q_PROPERTY(int controlPaddingHorizontal READ controlPaddingHorizontal CONSTANT)
    Q_PROPERTY(int controlPaddingVertical READ controlPaddingVertical CONSTANT)
    // The smallest target a pointer or a finger is given (44 by 44).
    Q_PROPERTY(int touchSize READ touchSize CONSTANT)
    // A field's or a picker's width before a layout stretches it.
    Q_PROPERTY(int fieldWidth READ fieldWidth CONSTANT)
    // The check box and radio button mark.
    Q_PROPERTY(int indicatorSize READ indicatorSize CONSTANT)
    // Outlines and separators; the keyboard focus mark.
    Q_PROPERTY(int strokeWidth READ strokeWidth CONSTANT)
    Q_PROPERTY(int focusWidth READ focusWidth CONSTANT)
    // The widest a form grows: lines of text and fields stay readable in a
    // wide window.
    Q_PROPERTY(int formMaxWidth READ formMaxWidth CONSTANT)
    // The widest a page of lists and figures grows (the endpoint detail
    // page): a name stays within reach of its figures in a wide window.
    Q_PROPERTY(int pageMaxWidth READ pageMaxWidth CONSTANT)
    // The narrowest a dashboard card becomes before the cards take one
    // column fewer.
    Q_PROPERTY(int cardMinWidth READ cardMinWidth CONSTANT)
    // The height of every dashboard card (the rows of its grid).
    Q_PROPERTY(int cardHeight READ cardHeight CONSTANT)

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
    bool keyboardFocus() const { return m_keyboardFocus; }
    bool systemIsDark() const;

    QColor pageBackground() const;
    QColor cardBackground() const;
    QColor cardStroke() const;
    QColor dialogBackground() const { return cardBackground(); }
    QColor dialogStroke() const;
    QColor dialogDim() const;
    QColor textPrimary() const;
    QColor textSecondary() const;
    QColor accent() const;
    QColor danger() const;
    QColor warning() const;
    QColor success() const;
    // The colour of text in a tone (Tone.Success, ...), readable on the page,
    // card and dialog surfaces (see ToneTextColor); None and Neutral give the
    // secondary-text tone. Markup passes the appearance, so that the binding
    // follows it: Theme.toneColor(tone, Theme.isDark) (a binding does not see
    // what a call reads inside C++).
    Q_INVOKABLE QColor toneColor(int tone, bool dark) const;
    // The same for the appearance in force, for C++.
    QColor ToneColor(Tone tone) const;
    // The fill of a mark in a tone (a status dot, a severity stripe): the
    // palette's success, warning, danger and accent; None and Neutral give
    // the secondary-text grey. Marks need no text contrast, so these are the
    // lighter colours that text cannot use.
    Q_INVOKABLE QColor toneMarkColor(int tone, bool dark) const;
    // The two ends of an endpoint badge's gradient for a BadgeKind value
    // (BadgeKind.ProxmoxVe, ...); the same in both appearances.
    Q_INVOKABLE QColor badgeStartColor(int kind) const;
    Q_INVOKABLE QColor badgeEndColor(int kind) const;
    QColor text() const;
    QColor disabled() const;
    QColor pickerText() const;
    QColor placeholder() const;
    QColor indicator() const;

    static constexpr int spacingXXSmall() { return 2; }
    static constexpr int spacingXSmall() { return 4; }
    static constexpr int spacingSmall() { return 8; }
    static constexpr int spacingMedium() { return 12; }
    static constexpr int spacingLarge() { return 16; }
    static constexpr int spacingXLarge() { return 24; }
    static constexpr int spacingXXLarge() { return 32; }
    static constexpr int spacingCompact() { return 6; }
    static constexpr int spacingRow() { return 10; }
    static constexpr int compactPadding() { return 14; }
    static constexpr int overviewSpacing() { return 14; }
    static constexpr int gaugeSpacing() { return 20; }
    static constexpr int radiusSmall() { return 4; }
    static constexpr int radiusMedium() { return 8; }
    static constexpr int radiusLarge() { return 12; }
    static constexpr int radiusXLarge() { return 16; }
    static constexpr int fontSizeTiny() { return 11; }
    static constexpr int fontSizeCaption() { return 12; }
    static constexpr int fontSizeFootnote() { return 13; }
    static constexpr int fontSizeBody() { return 14; }
    static constexpr int fontSizeCallout() { return 15; }
    static constexpr int fontSizeHeadline() { return 17; }
    static constexpr int fontSizeLarge() { return 20; }
    static constexpr int fontSizeXLarge() { return 22; }
    static constexpr int fontSizeSubtitle() { return 24; }
    static constexpr int fontSizeTitle() { return 32; }
    static constexpr int fontSizeEmptyTitle() { return 18; }
    static constexpr double captionLetterSpacing() { return 0.5; }
    static constexpr int iconSizeSmall() { return 16; }
    static constexpr int iconSizeMedium() { return 20; }
    static constexpr int iconSizeLarge() { return 22; }
    static constexpr int iconSizeXLarge() { return 30; }
    static constexpr int gaugeSizeSmall() { return 48; }
    static constexpr int gaugeSizeMedium() { return 60; }
    static constexpr int gaugeSizeLarge() { return 64; }
    static constexpr int gaugeSizeXLarge() { return 70; }
    static constexpr int controlPaddingHorizontal() { return 14; }
    static constexpr int controlPaddingVertical() { return 10; }
    static constexpr int touchSize() { return 44; }
    static constexpr int fieldWidth() { return 200; }
    static constexpr int indicatorSize() { return 20; }
    static constexpr int strokeWidth() { return 1; }
    static constexpr int focusWidth() { return 2; }
    static constexpr int formMaxWidth() { return 720; }
    static constexpr int pageMaxWidth() { return 1200; }
    static constexpr int cardMinWidth() { return 380; }
    static constexpr int cardHeight() { return 202; }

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
    void keyboardFocusChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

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
    bool m_keyboardFocus = false;
};

} // namespace Tollgard::App::Theme
