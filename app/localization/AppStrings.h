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
//
// A text that depends on a count is an object of plural forms instead of a
// text: {"one": "{0} core", "other": "{0} cores"}, with the forms the
// language's rule names (English and German: "one" for exactly 1, "other" for
// every other count; "other" is always there and stands in for a missing form).
class AppStrings {
public:
    // The languages the settings page offers, the default first.
    static const QStringList Languages;
    static const QString DefaultLanguage;

    // Makes the culture the process's language: the tables searched by Get
    // and QLocale's default, which formats numbers and dates on every thread.
    // Runs once at start-up, before any page is built.
    static void Apply(const QString& culture);

    // The key's text (for plural forms, the "other" form).
    static QString Get(const QString& key);
    // The text with {0}, {1}, ... replaced by the arguments, formatted with
    // the applied culture (decimal separator, digit grouping, dates).
    static QString Get(const QString& key, const QVariantList& arguments);
    // The key's form for count, by the plural rule of the language whose table
    // holds it, with count as {0} (in the applied culture's digits) and the
    // arguments as {1}, {2}, ...: Plural("dashboard.cores", 1) is "1 core".
    static QString Plural(const QString& key, qint64 count, const QVariantList& arguments = {});
    // Puts arguments into a text's placeholders, as Get with arguments does.
    static QString Format(const QString& text, const QVariantList& arguments);

    // The plural form a language uses for a count: "one" or "other" (the
    // names of the Unicode plural categories), for English, German and any
    // language without a rule of its own.
    static QString PluralCategory(const QString& language, qint64 count);
};

// Shorthands for C++ pages, whose keys are fixed ASCII texts.
inline QString Text(const char* key) { return AppStrings::Get(QString::fromLatin1(key)); }

inline QString Text(const char* key, const QVariantList& arguments)
{
    return AppStrings::Get(QString::fromLatin1(key), arguments);
}

inline QString PluralText(const char* key, qint64 count, const QVariantList& arguments = {})
{
    return AppStrings::Plural(QString::fromLatin1(key), count, arguments);
}

// The string table for QML: Strings.text("lock.title"), Strings.format(key,
// arg0, arg1, ...), Strings.plural("dashboard.cores", count, arg1, ...).
class QmlStrings : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Strings)
    QML_SINGLETON

public:
    using QObject::QObject;

    // An empty key gives an empty text.
    Q_INVOKABLE QString text(const QString& key) const;
    // With up to four arguments put into the text's {0}, {1}, ...; an empty
    // key gives an empty text.
    Q_INVOKABLE QString format(const QString& key, const QVariant& arg0, const QVariant& arg1 = {},
                               const QVariant& arg2 = {}, const QVariant& arg3 = {}) const;
    // The form for count (a whole number; any other number takes the "other"
    // form), with count as {0} and up to three more arguments as {1}, ...
    Q_INVOKABLE QString plural(const QString& key, double count, const QVariant& arg1 = {}, const QVariant& arg2 = {},
                               const QVariant& arg3 = {}) const;
};

} // namespace Tollgard::App::Localization
