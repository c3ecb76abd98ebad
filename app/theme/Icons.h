#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace Tollgard::App::Theme {

struct IconGlyph {
    QString Name;
    char32_t CodePoint;
};

// Every icon the application draws, as a glyph of the icon font
// (Theme.iconFont). Code names icons only through this table, so a test can
// check that the font holds each of them.
const QList<IconGlyph>& IconGlyphs();

class Icons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString dashboard READ dashboard CONSTANT)
    Q_PROPERTY(QString tools READ tools CONSTANT)
    Q_PROPERTY(QString settings READ settings CONSTANT)
    Q_PROPERTY(QString search READ search CONSTANT)
    Q_PROPERTY(QString home READ home CONSTANT)
    Q_PROPERTY(QString lock READ lock CONSTANT)
    Q_PROPERTY(QString lockOpen READ lockOpen CONSTANT)
    Q_PROPERTY(QString refresh READ refresh CONSTANT)
    Q_PROPERTY(QString add READ add CONSTANT)
    Q_PROPERTY(QString trash READ trash CONSTANT)
    Q_PROPERTY(QString edit READ edit CONSTANT)
    Q_PROPERTY(QString close READ close CONSTANT)
    Q_PROPERTY(QString check READ check CONSTANT)
    Q_PROPERTY(QString back READ back CONSTANT)
    Q_PROPERTY(QString chevronRight READ chevronRight CONSTANT)
    Q_PROPERTY(QString more READ more CONSTANT)
    Q_PROPERTY(QString power READ power CONSTANT)
    Q_PROPERTY(QString restart READ restart CONSTANT)
    Q_PROPERTY(QString server READ server CONSTANT)
    Q_PROPERTY(QString storage READ storage CONSTANT)
    Q_PROPERTY(QString memory READ memory CONSTANT)
    Q_PROPERTY(QString computer READ computer CONSTANT)
    Q_PROPERTY(QString terminal READ terminal CONSTANT)
    Q_PROPERTY(QString folder READ folder CONSTANT)
    Q_PROPERTY(QString file READ file CONSTANT)
    Q_PROPERTY(QString cloud READ cloud CONSTANT)
    Q_PROPERTY(QString wifi READ wifi CONSTANT)
    Q_PROPERTY(QString network READ network CONSTANT)
    Q_PROPERTY(QString info READ info CONSTANT)
    Q_PROPERTY(QString warning READ warning CONSTANT)
    Q_PROPERTY(QString error READ error CONSTANT)
    Q_PROPERTY(QString visible READ visible CONSTANT)
    Q_PROPERTY(QString hidden READ hidden CONSTANT)
    Q_PROPERTY(QString copy READ copy CONSTANT)
    Q_PROPERTY(QString play READ play CONSTANT)
    Q_PROPERTY(QString stop READ stop CONSTANT)
    Q_PROPERTY(QString pause READ pause CONSTANT)
    Q_PROPERTY(QString minus READ minus CONSTANT)
    Q_PROPERTY(QString expandMore READ expandMore CONSTANT)
    Q_PROPERTY(QString ping READ ping CONSTANT)
    Q_PROPERTY(QString ports READ ports CONSTANT)
    Q_PROPERTY(QString language READ language CONSTANT)
    Q_PROPERTY(QString route READ route CONSTANT)
    Q_PROPERTY(QString router READ router CONSTANT)
    Q_PROPERTY(QString upload READ upload CONSTANT)
    Q_PROPERTY(QString folderShared READ folderShared CONSTANT)
    Q_PROPERTY(QString download READ download CONSTANT)

public:
    explicit Icons(QObject* parent = nullptr) : QObject(parent) {}
    static Icons* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    static QString dashboard() { return Glyph(0xE871); }
    static QString tools() { return Glyph(0xE869); }
    static QString settings() { return Glyph(0xE8B8); }
    static QString search() { return Glyph(0xE8B6); }
    static QString home() { return Glyph(0xE88A); }
    static QString lock() { return Glyph(0xE897); }
    static QString lockOpen() { return Glyph(0xE898); }
    static QString refresh() { return Glyph(0xE5D5); }
    static QString add() { return Glyph(0xE145); }
    static QString trash() { return Glyph(0xE872); }
    static QString edit() { return Glyph(0xE3C9); }
    static QString close() { return Glyph(0xE5CD); }
    static QString check() { return Glyph(0xE5CA); }
    static QString back() { return Glyph(0xE5C4); }
    static QString chevronRight() { return Glyph(0xE5CC); }
    static QString more() { return Glyph(0xE5D4); }
    static QString power() { return Glyph(0xE8AC); }
    static QString restart() { return Glyph(0xF053); }
    static QString server() { return Glyph(0xE875); }
    static QString storage() { return Glyph(0xE1DB); }
    static QString memory() { return Glyph(0xE322); }
    static QString computer() { return Glyph(0xE30A); }
    static QString terminal() { return Glyph(0xEB8E); }
    static QString folder() { return Glyph(0xE2C7); }
    static QString file() { return Glyph(0xE873); }
    static QString cloud() { return Glyph(0xE2BD); }
    static QString wifi() { return Glyph(0xE63E); }
    static QString network() { return Glyph(0xE640); }
    static QString info() { return Glyph(0xE88E); }
    static QString warning() { return Glyph(0xE002); }
    static QString error() { return Glyph(0xE000); }
    static QString visible() { return Glyph(0xE8F4); }
    static QString hidden() { return Glyph(0xE8F5); }
    static QString copy() { return Glyph(0xE14D); }
    static QString play() { return Glyph(0xE037); }
    static QString stop() { return Glyph(0xE047); }
    static QString pause() { return Glyph(0xE034); }
    static QString minus() { return Glyph(0xE15B); }
    static QString expandMore() { return Glyph(0xE5CF); }
    static QString ping() { return Glyph(0xE1E2); }
    static QString ports() { return Glyph(0xE8BE); }
    static QString language() { return Glyph(0xE894); }
    static QString route() { return Glyph(0xE922); }
    static QString router() { return Glyph(0xE328); }
    static QString upload() { return Glyph(0xE2C3); }
    static QString folderShared() { return Glyph(0xE2C9); }
    static QString download() { return Glyph(0xE2C4); }

private:
    static QString Glyph(char32_t codePoint);
};

} // namespace Tollgard::App::Theme
