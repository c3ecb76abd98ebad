#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQmlIntegration>

namespace Tollgard::App::Localization {

// Every text a page shows, looked up by key in the table of the UI language.
// The tables are JSON objects (key to text) in the resources, one per language
// (strings/<language>.json); a specific culture falls back to its language and
// that to the neutral table (English). A key no table holds gives the key.
class AppStrings {
public:
    // The languages the settings page offers, the default first.
    static const QStringList Languages;
    static const QString DefaultLanguage;

    // Makes the culture the process's language: the tables searched by Get
    // and QLocale's default, which formats numbers and dates on every thread.
    // Runs once at start-up, before any page is built.
    static void Apply(const QString& culture);

    static QString Get(const QString& key);
    // The text with {0}, {1}, ... replaced by the arguments, formatted with
    // the applied culture (decimal separator, digit grouping, dates).
    static QString Get(const QString& key, const QVariantList& arguments);
    // Puts arguments into a text's placeholders, as Get with arguments does.
    static QString Format(const QString& text, const QVariantList& arguments);
};

// Shorthands for C++ pages, whose keys are fixed ASCII texts.
inline QString Text(const char* key)
{
    return AppStrings::Get(QString::fromLatin1(key));
}

inline QString Text(const char* key, const QVariantList& arguments)
{
    return AppStrings::Get(QString::fromLatin1(key), arguments);
}

// The string table for QML: Strings.text("lock.title"), Strings.format(key, arg).
class QmlStrings : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Strings)
    QML_SINGLETON

public:
    using QObject::QObject;

    // An empty key gives an empty text.
    Q_INVOKABLE QString text(const QString& key) const;
    // With one argument put into the text's {0}; an empty key gives an empty text.
    Q_INVOKABLE QString format(const QString& key, const QVariant& argument) const;
};

} // namespace Tollgard::App::Localization
