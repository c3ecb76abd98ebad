#pragma once

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace Tollgard::App::Theme {

// The palette as QML sees it: one constant colour per entry, the key with a
// lower-case first letter (ThemePalette.pageBackgroundLight). Values come
// from PaletteEntries(); a test checks that every entry has its property.
class ThemePalette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor accentLight READ accentLight CONSTANT)
    Q_PROPERTY(QColor accentDark READ accentDark CONSTANT)
    Q_PROPERTY(QColor accentDarkText READ accentDarkText CONSTANT)
    Q_PROPERTY(QColor paleLavender READ paleLavender CONSTANT)
    Q_PROPERTY(QColor mediumLavender READ mediumLavender CONSTANT)
    Q_PROPERTY(QColor deepIndigo READ deepIndigo CONSTANT)
    Q_PROPERTY(QColor fuchsia READ fuchsia CONSTANT)
    Q_PROPERTY(QColor nightIndigo READ nightIndigo CONSTANT)
    Q_PROPERTY(QColor white READ white CONSTANT)
    Q_PROPERTY(QColor black READ black CONSTANT)
    Q_PROPERTY(QColor nearBlack READ nearBlack CONSTANT)
    Q_PROPERTY(QColor grey1 READ grey1 CONSTANT)
    Q_PROPERTY(QColor grey2 READ grey2 CONSTANT)
    Q_PROPERTY(QColor grey3 READ grey3 CONSTANT)
    Q_PROPERTY(QColor grey4 READ grey4 CONSTANT)
    Q_PROPERTY(QColor grey5 READ grey5 CONSTANT)
    Q_PROPERTY(QColor grey6 READ grey6 CONSTANT)
    Q_PROPERTY(QColor grey7 READ grey7 CONSTANT)
    Q_PROPERTY(QColor grey8 READ grey8 CONSTANT)
    Q_PROPERTY(QColor accentLightBrush READ accentLightBrush CONSTANT)
    Q_PROPERTY(QColor paleLavenderBrush READ paleLavenderBrush CONSTANT)
    Q_PROPERTY(QColor deepIndigoBrush READ deepIndigoBrush CONSTANT)
    Q_PROPERTY(QColor whiteBrush READ whiteBrush CONSTANT)
    Q_PROPERTY(QColor blackBrush READ blackBrush CONSTANT)
    Q_PROPERTY(QColor grey1Brush READ grey1Brush CONSTANT)
    Q_PROPERTY(QColor grey2Brush READ grey2Brush CONSTANT)
    Q_PROPERTY(QColor grey3Brush READ grey3Brush CONSTANT)
    Q_PROPERTY(QColor grey4Brush READ grey4Brush CONSTANT)
    Q_PROPERTY(QColor grey5Brush READ grey5Brush CONSTANT)
    Q_PROPERTY(QColor grey6Brush READ grey6Brush CONSTANT)
    Q_PROPERTY(QColor grey7Brush READ grey7Brush CONSTANT)
    Q_PROPERTY(QColor grey8Brush READ grey8Brush CONSTANT)
    Q_PROPERTY(QColor pageBackgroundDark READ pageBackgroundDark CONSTANT)
    Q_PROPERTY(QColor pageBackgroundLight READ pageBackgroundLight CONSTANT)
    Q_PROPERTY(QColor cardBackgroundDark READ cardBackgroundDark CONSTANT)
    Q_PROPERTY(QColor cardBackgroundLight READ cardBackgroundLight CONSTANT)
    Q_PROPERTY(QColor cardStrokeDark READ cardStrokeDark CONSTANT)
    Q_PROPERTY(QColor cardStrokeLight READ cardStrokeLight CONSTANT)
    Q_PROPERTY(QColor textPrimaryDark READ textPrimaryDark CONSTANT)
    Q_PROPERTY(QColor textPrimaryLight READ textPrimaryLight CONSTANT)
    Q_PROPERTY(QColor textSecondaryDark READ textSecondaryDark CONSTANT)
    Q_PROPERTY(QColor textSecondaryLight READ textSecondaryLight CONSTANT)
    Q_PROPERTY(QColor successLight READ successLight CONSTANT)
    Q_PROPERTY(QColor successDark READ successDark CONSTANT)
    Q_PROPERTY(QColor warningLight READ warningLight CONSTANT)
    Q_PROPERTY(QColor warningDark READ warningDark CONSTANT)
    Q_PROPERTY(QColor dangerLight READ dangerLight CONSTANT)
    Q_PROPERTY(QColor dangerDark READ dangerDark CONSTANT)

public:
    explicit ThemePalette(QObject* parent = nullptr);
    static ThemePalette* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    // The keys in table order, and a lookup by key for markup that holds a
    // key as text. An unknown key gives an invalid colour here (QML cannot
    // catch a C++ error); C++ code uses PaletteColor, which raises.
    Q_INVOKABLE QStringList keys() const;
    Q_INVOKABLE QColor color(const QString& key) const;

    QColor accentLight() const { return At(0); }
    QColor accentDark() const { return At(1); }
    QColor accentDarkText() const { return At(2); }
    QColor paleLavender() const { return At(3); }
    QColor mediumLavender() const { return At(4); }
    QColor deepIndigo() const { return At(5); }
    QColor fuchsia() const { return At(6); }
    QColor nightIndigo() const { return At(7); }
    QColor white() const { return At(8); }
    QColor black() const { return At(9); }
    QColor nearBlack() const { return At(10); }
    QColor grey1() const { return At(11); }
    QColor grey2() const { return At(12); }
    QColor grey3() const { return At(13); }
    QColor grey4() const { return At(14); }
    QColor grey5() const { return At(15); }
    QColor grey6() const { return At(16); }
    QColor grey7() const { return At(17); }
    QColor grey8() const { return At(18); }
    QColor accentLightBrush() const { return At(19); }
    QColor paleLavenderBrush() const { return At(20); }
    QColor deepIndigoBrush() const { return At(21); }
    QColor whiteBrush() const { return At(22); }
    QColor blackBrush() const { return At(23); }
    QColor grey1Brush() const { return At(24); }
    QColor grey2Brush() const { return At(25); }
    QColor grey3Brush() const { return At(26); }
    QColor grey4Brush() const { return At(27); }
    QColor grey5Brush() const { return At(28); }
    QColor grey6Brush() const { return At(29); }
    QColor grey7Brush() const { return At(30); }
    QColor grey8Brush() const { return At(31); }
    QColor pageBackgroundDark() const { return At(32); }
    QColor pageBackgroundLight() const { return At(33); }
    QColor cardBackgroundDark() const { return At(34); }
    QColor cardBackgroundLight() const { return At(35); }
    QColor cardStrokeDark() const { return At(36); }
    QColor cardStrokeLight() const { return At(37); }
    QColor textPrimaryDark() const { return At(38); }
    QColor textPrimaryLight() const { return At(39); }
    QColor textSecondaryDark() const { return At(40); }
    QColor textSecondaryLight() const { return At(41); }
    QColor successLight() const { return At(42); }
    QColor successDark() const { return At(43); }
    QColor warningLight() const { return At(44); }
    QColor warningDark() const { return At(45); }
    QColor dangerLight() const { return At(46); }
    QColor dangerDark() const { return At(47); }

private:
    static QColor At(qsizetype index);
};

} // namespace Tollgard::App::Theme
