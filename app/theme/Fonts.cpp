#include "app/theme/Fonts.h"

#include <QFontDatabase>

#include <fontconfig/fontconfig.h>

namespace Tollgard::App::Theme {

namespace {

const QString InterFolder = QStringLiteral("/usr/share/fonts/opentype/inter/");

// The system's font configuration, less the web formats. The icon font's
// package installs it three times (TrueType, WOFF, WOFF2) under one family,
// and fontconfig hands Qt the WOFF2 copy, which FreeType inflates (Brotli) on
// every load, once per thread that draws text. Must run before anything
// reads fonts: fontconfig builds its font list once.
void LeaveOutWebFonts()
{
    static const bool done = [] {
        FcConfig* config = FcInitLoadConfig();
        if (!config) {
            return false;
        }
        const auto* rule = reinterpret_cast<const FcChar8*>(
            "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\"><fontconfig>"
            "<selectfont><rejectfont><glob>*.woff</glob><glob>*.woff2</glob></rejectfont></selectfont>"
            "</fontconfig>");
        const bool built = FcConfigParseAndLoadFromMemory(config, rule, FcTrue) && FcConfigBuildFonts(config) &&
                           FcConfigSetCurrent(config);
        FcConfigDestroy(config);
        return built;
    }();
    Q_UNUSED(done);
}

// The family as the system offers it; the files are registered only where it
// does not (reading them costs a font parse each).
QString AddFamily(const QStringList& files, const QString& expectedFamily)
{
    if (QFontDatabase::hasFamily(expectedFamily)) {
        return expectedFamily;
    }
    QString family;
    for (const auto& file : files) {
        const int id = QFontDatabase::addApplicationFont(file);
        const auto families = QFontDatabase::applicationFontFamilies(id);
        if (family.isEmpty() && !families.isEmpty()) {
            family = families.first();
        }
    }
    return family.isEmpty() ? expectedFamily : family;
}

ThemeController::Fonts Register()
{
    LeaveOutWebFonts();
    ThemeController::Fonts fonts;
    fonts.Primary =
        AddFamily({InterFolder + QStringLiteral("Inter-Regular.otf"), InterFolder + QStringLiteral("Inter-Medium.otf"),
                   InterFolder + QStringLiteral("Inter-SemiBold.otf"), InterFolder + QStringLiteral("Inter-Bold.otf")},
                  QStringLiteral("Inter"));
    fonts.Secondary = AddFamily({InterFolder + QStringLiteral("InterDisplay-Regular.otf"),
                                 InterFolder + QStringLiteral("InterDisplay-Medium.otf"),
                                 InterFolder + QStringLiteral("InterDisplay-SemiBold.otf"),
                                 InterFolder + QStringLiteral("InterDisplay-Bold.otf")},
                                QStringLiteral("Inter Display"));
    fonts.Icon = AddFamily(
        {QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf")},
        QStringLiteral("Material Icons"));
    return fonts;
}

} // namespace

ThemeController::Fonts RegisterFonts()
{
    static const ThemeController::Fonts fonts = Register();
    return fonts;
}

} // namespace Tollgard::App::Theme
