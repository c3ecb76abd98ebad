#include "app/theme/Icons.h"

#include <QQmlEngine>

namespace Tollgard::App::Theme {

const QList<IconGlyph>& IconGlyphs()
{
    static const QList<IconGlyph> glyphs = {
        {QStringLiteral("dashboard"), 0xE871},    {QStringLiteral("tools"), 0xE869},
        {QStringLiteral("settings"), 0xE8B8},     {QStringLiteral("search"), 0xE8B6},
        {QStringLiteral("home"), 0xE88A},         {QStringLiteral("lock"), 0xE897},
        {QStringLiteral("lockOpen"), 0xE898},     {QStringLiteral("refresh"), 0xE5D5},
        {QStringLiteral("add"), 0xE145},          {QStringLiteral("trash"), 0xE872},
        {QStringLiteral("edit"), 0xE3C9},         {QStringLiteral("close"), 0xE5CD},
        {QStringLiteral("check"), 0xE5CA},        {QStringLiteral("back"), 0xE5C4},
        {QStringLiteral("chevronRight"), 0xE5CC}, {QStringLiteral("more"), 0xE5D4},
        {QStringLiteral("power"), 0xE8AC},        {QStringLiteral("restart"), 0xF053},
        {QStringLiteral("server"), 0xE875},       {QStringLiteral("storage"), 0xE1DB},
        {QStringLiteral("memory"), 0xE322},       {QStringLiteral("computer"), 0xE30A},
        {QStringLiteral("terminal"), 0xEB8E},     {QStringLiteral("folder"), 0xE2C7},
        {QStringLiteral("file"), 0xE873},         {QStringLiteral("cloud"), 0xE2BD},
        {QStringLiteral("wifi"), 0xE63E},         {QStringLiteral("network"), 0xE640},
        {QStringLiteral("info"), 0xE88E},         {QStringLiteral("warning"), 0xE002},
        {QStringLiteral("error"), 0xE000},        {QStringLiteral("visible"), 0xE8F4},
        {QStringLiteral("hidden"), 0xE8F5},       {QStringLiteral("copy"), 0xE14D},
        {QStringLiteral("play"), 0xE037},         {QStringLiteral("stop"), 0xE047},
        {QStringLiteral("pause"), 0xE034},        {QStringLiteral("minus"), 0xE15B},
        {QStringLiteral("expandMore"), 0xE5CF},   {QStringLiteral("ping"), 0xE1E2},
        {QStringLiteral("ports"), 0xE8BE},        {QStringLiteral("language"), 0xE894},
        {QStringLiteral("route"), 0xE922},        {QStringLiteral("router"), 0xE328},
        {QStringLiteral("upload"), 0xE2C3},       {QStringLiteral("folderShared"), 0xE2C9},
        {QStringLiteral("download"), 0xE2C4},
    };
    return glyphs;
}

Icons* Icons::create(QQmlEngine* qmlEngine, QJSEngine*) { return new Icons(qmlEngine); }

QString Icons::Glyph(char32_t codePoint) { return QString::fromUcs4(&codePoint, 1); }

} // namespace Tollgard::App::Theme
