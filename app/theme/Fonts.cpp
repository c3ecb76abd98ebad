#include "app/theme/Fonts.h"

#include <QFontDatabase>

namespace Tollgard::App::Theme {

namespace {

const QString InterFolder = QStringLiteral("/usr/share/fonts/opentype/inter/");

QString AddFamily(const QStringList& files, const QString& expectedFamily)
{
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
