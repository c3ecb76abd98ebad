#include "app/controls/SemanticColors.h"
#include "app/theme/PaletteTable.h"
#include "tests/support/QuickTestSupport.h"

#include <gtest/gtest.h>

namespace Tollgard::App::Controls {
namespace {

using Theme::PaletteColor;
using Theme::ThemeController;

TEST(SemanticColorsTests, WithoutAThemeControllerEveryReadIsDark)
{
    ASSERT_EQ(ThemeController::Current(), nullptr);
    EXPECT_TRUE(SemanticColors::IsDark());
    EXPECT_TRUE(SurfaceTheme::IsDark());
    EXPECT_EQ(SemanticColors::Danger(), PaletteColor(u"DangerDark"));
    EXPECT_EQ(SurfaceTheme::PrimaryText(), QColor(Qt::white));
}

TEST(SemanticColorsTests, EachReadFollowsTheAppearanceInForce)
{
    Tests::ThemedEngine theme;
    auto* controller = theme.Install();
    struct Case {
        ThemeController::Mode Mode;
        const char16_t* Accent;
        const char16_t* Success;
        const char16_t* Warning;
        const char16_t* Danger;
        const char16_t* PrimaryText;
    };
    const Case cases[] = {
        {ThemeController::Mode::Light, u"AccentLight", u"SuccessLight", u"WarningLight", u"DangerLight",
         u"TextPrimaryLight"},
        {ThemeController::Mode::Dark, u"AccentDark", u"SuccessDark", u"WarningDark", u"DangerDark", u"TextPrimaryDark"},
    };
    for (const auto& one : cases) {
        controller->setMode(one.Mode);
        const bool dark = one.Mode == ThemeController::Mode::Dark;
        SCOPED_TRACE(dark ? "dark" : "light");
        EXPECT_EQ(SemanticColors::IsDark(), dark);
        EXPECT_EQ(SemanticColors::Accent(), PaletteColor(one.Accent));
        EXPECT_EQ(SemanticColors::Success(), PaletteColor(one.Success));
        EXPECT_EQ(SemanticColors::Warning(), PaletteColor(one.Warning));
        EXPECT_EQ(SemanticColors::Danger(), PaletteColor(one.Danger));
        EXPECT_EQ(SurfaceTheme::Danger(), SemanticColors::Danger());
        EXPECT_EQ(SurfaceTheme::PrimaryText(), PaletteColor(one.PrimaryText));
        // Only the alpha distinguishes the faint colours from black or white.
        const QColor base = dark ? QColor(Qt::white) : QColor(Qt::black);
        EXPECT_EQ(SurfaceTheme::FaintOverlay().rgb(), base.rgb());
        EXPECT_EQ(SurfaceTheme::FaintGridline().rgb(), base.rgb());
        // QColor keeps 16 bits per channel.
        EXPECT_NEAR(SurfaceTheme::FaintOverlay().alphaF(), dark ? 0.15 : 0.12, 1e-4);
        EXPECT_NEAR(SurfaceTheme::FaintGridline().alphaF(), dark ? 0.10 : 0.08, 1e-4);
    }
}

} // namespace
} // namespace Tollgard::App::Controls
