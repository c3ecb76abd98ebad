#include "app/theme/Fonts.h"
#include "app/theme/Icons.h"

#include <QFontDatabase>
#include <QRawFont>

#include <gtest/gtest.h>

namespace Tollgard::App::Theme {
namespace {

// Code names icons only through the table; each must be a glyph of the icon
// font the application registers, or it draws as an empty box.
TEST(IconGlyphTests, EveryNamedIconIsAGlyphOfTheRegisteredIconFont)
{
    const auto fonts = RegisterFonts();
    ASSERT_FALSE(fonts.Icon.isEmpty());
    QFont font(fonts.Icon);
    font.setPixelSize(24);
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    ASSERT_EQ(raw.familyName(), fonts.Icon);

    Icons icons;
    for (const auto& icon : IconGlyphs()) {
        SCOPED_TRACE(icon.Name.toStdString());
        EXPECT_TRUE(raw.supportsCharacter(static_cast<uint>(icon.CodePoint)));
        // The QML property of the same name gives the same glyph.
        const QString glyph = icons.property(icon.Name.toLatin1().constData()).toString();
        EXPECT_EQ(glyph, QString::fromUcs4(&icon.CodePoint, 1));
    }
}

TEST(IconGlyphTests, TheThreeFontsAreRegisteredInOrderAsDistinctFamilies)
{
    const auto fonts = RegisterFonts();
    EXPECT_EQ(fonts.Primary, QStringLiteral("Inter"));
    EXPECT_EQ(fonts.Secondary, QStringLiteral("Inter Display"));
    EXPECT_EQ(fonts.Icon, QStringLiteral("Material Icons"));
    const auto families = QFontDatabase::families();
    for (const auto& family : {fonts.Primary, fonts.Secondary, fonts.Icon}) {
        EXPECT_TRUE(families.contains(family)) << family.toStdString();
    }
}

} // namespace
} // namespace Tollgard::App::Theme
