#include "app/theme/ThemePalette.h"

#include "app/theme/PaletteTable.h"

#include <QQmlEngine>

namespace Tollgard::App::Theme {

ThemePalette::ThemePalette(QObject* parent) : QObject(parent) {}

ThemePalette* ThemePalette::create(QQmlEngine* qmlEngine, QJSEngine*) { return new ThemePalette(qmlEngine); }

QStringList ThemePalette::keys() const
{
    QStringList result;
    for (const auto& entry : PaletteEntries()) {
        result.append(entry.Key);
    }
    return result;
}

QColor ThemePalette::color(const QString& key) const
{
    for (const auto& entry : PaletteEntries()) {
        if (entry.Key == key) {
            return entry.Value;
        }
    }
    return {};
}

QColor ThemePalette::At(qsizetype index) { return PaletteEntries().at(index).Value; }

} // namespace Tollgard::App::Theme
