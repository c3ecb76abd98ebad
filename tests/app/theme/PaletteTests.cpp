#include "app/theme/PaletteTable.h"
#include "app/theme/ThemePalette.h"
#include "core/common/Errors.h"

#include <QMetaProperty>

#include <gtest/gtest.h>

namespace Tollgard::App::Theme {
namespace {

struct Expected {
    const char* Key;
    const char* Hex;
};

// The table in its order: 19 colours, 13 brushes, 16 colours.
constexpr Expected Table[] = {
    {"AccentLight", "#007aff"},
    {"AccentDark", "#0a84ff"},
    {"AccentDarkText", "#ffffff"},
    {"PaleLavender", "#dfd8f7"},
    {"MediumLavender", "#9880e5"},
    {"DeepIndigo", "#2b0b98"},
    {"Fuchsia", "#d600aa"},
    {"NightIndigo", "#190649"},
    {"White", "#ffffff"},
    {"Black", "#000000"},
    {"NearBlack", "#1f1f1f"},
    {"Grey1", "#e1e1e1"},
    {"Grey2", "#c8c8c8"},
    {"Grey3", "#acacac"},
    {"Grey4", "#919191"},
    {"Grey5", "#6e6e6e"},
    {"Grey6", "#404040"},
    {"Grey7", "#212121"},
    {"Grey8", "#141414"},
    {"AccentLightBrush", "#007aff"},
    {"PaleLavenderBrush", "#dfd8f7"},
    {"DeepIndigoBrush", "#2b0b98"},
    {"WhiteBrush", "#ffffff"},
    {"BlackBrush", "#000000"},
    {"Grey1Brush", "#e1e1e1"},
    {"Grey2Brush", "#c8c8c8"},
    {"Grey3Brush", "#acacac"},
    {"Grey4Brush", "#919191"},
    {"Grey5Brush", "#6e6e6e"},
    {"Grey6Brush", "#404040"},
    {"Grey7Brush", "#212121"},
    {"Grey8Brush", "#141414"},
    {"PageBackgroundDark", "#0b121d"},
    {"PageBackgroundLight", "#e7eaf0"},
    {"CardBackgroundDark", "#1e2836"},
    {"CardBackgroundLight", "#ffffff"},
    {"CardStrokeDark", "#2a3444"},
    {"CardStrokeLight", "#e2e5ea"},
    {"TextPrimaryDark", "#ffffff"},
    {"TextPrimaryLight", "#101826"},
    {"TextSecondaryDark", "#8a94a6"},
    {"TextSecondaryLight", "#6b7280"},
    {"SuccessLight", "#34c759"},
    {"SuccessDark", "#30d158"},
    {"WarningLight", "#ff9500"},
    {"WarningDark", "#ff9f0a"},
    {"DangerLight", "#ff3b30"},
    {"DangerDark", "#ff453a"},
};

TEST(PaletteTests, HoldsTheFortyEightEntriesInOrderWithTheirValues)
{
    const auto& entries = PaletteEntries();
    ASSERT_EQ(entries.size(), 48);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(Table[i].Key);
        EXPECT_EQ(entries[i].Key, QString::fromLatin1(Table[i].Key));
        EXPECT_EQ(entries[i].Value.name(), QString::fromLatin1(Table[i].Hex));
        EXPECT_EQ(entries[i].Value.alpha(), 255);
        EXPECT_EQ(entries[i].IsBrush, i >= 19 && i < 32);
    }
}

TEST(PaletteTests, ChannelsConvertBackToTheirEightBitValues)
{
    const QColor accentDark = PaletteColor(u"AccentDark");
    EXPECT_FLOAT_EQ(accentDark.redF(), 10.0F / 255);
    EXPECT_FLOAT_EQ(accentDark.greenF(), 132.0F / 255);
    EXPECT_FLOAT_EQ(accentDark.blueF(), 1.0F);
    EXPECT_FLOAT_EQ(accentDark.alphaF(), 1.0F);
    // The predefined white and a white made from channels are one colour.
    EXPECT_EQ(PaletteColor(u"White"), PaletteColor(u"CardBackgroundLight"));
    EXPECT_EQ(PaletteColor(u"AccentDarkText"), PaletteColor(u"TextPrimaryDark"));
    EXPECT_EQ(PaletteColor(u"White"), QColor(Qt::white));
}

TEST(PaletteTests, KeysAreCaseSensitiveAndUnknownKeysAreRefused)
{
    EXPECT_NO_THROW(PaletteColor(u"SuccessDark"));
    EXPECT_NO_THROW(PaletteColor(u"NearBlack"));
    EXPECT_THROW(PaletteColor(u"accentlight"), Core::ArgumentError);
    EXPECT_THROW(PaletteColor(u"SecondaryTextLight"), Core::ArgumentError);
}

// Markup reads the palette through the singleton's properties: each entry
// must have one, with the same colour, so QML and C++ cannot drift.
TEST(PaletteTests, TheQmlSingletonShowsEveryEntryUnderItsCamelCaseName)
{
    ThemePalette palette;
    const QMetaObject* meta = palette.metaObject();
    int ownProperties = 0;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        ++ownProperties;
    }
    EXPECT_EQ(ownProperties, 48);
    for (const auto& entry : PaletteEntries()) {
        QByteArray name = entry.Key.toLatin1();
        name[0] = static_cast<char>(std::tolower(name[0]));
        SCOPED_TRACE(name.constData());
        const QVariant value = palette.property(name.constData());
        ASSERT_TRUE(value.isValid());
        EXPECT_EQ(value.value<QColor>(), entry.Value);
        EXPECT_EQ(palette.color(entry.Key), entry.Value);
    }
    EXPECT_EQ(palette.keys().size(), 48);
    EXPECT_FALSE(palette.color(QStringLiteral("NoSuchKey")).isValid());
}

} // namespace
} // namespace Tollgard::App::Theme
