#include "app/localization/AppStrings.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QThreadPool>
#include <QtConcurrent>

#include <gtest/gtest.h>

using Tollgard::App::Localization::AppStrings;
using Tollgard::App::Localization::QmlStrings;

namespace {

QJsonObject Table(const QString& language)
{
    QFile file(QStringLiteral(":/localization/strings/%1.json").arg(language));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << language.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

class AppStringsTest : public ::testing::Test {
protected:
    void TearDown() override { AppStrings::Apply(AppStrings::DefaultLanguage); }
};

} // namespace

// Lookups in the applied language; a regional culture falls back to its
// language; an unknown culture and a key no table holds fall back to the
// neutral table and to the key itself.
TEST_F(AppStringsTest, LooksUpAlongTheFallbackChain)
{
    struct Case {
        const char* culture;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"en", "tab.settings", "Settings"},         {"de", "tab.settings", "Einstellungen"},
        {"de_CH", "tab.settings", "Einstellungen"}, {"de-AT", "tab.tools", "Werkzeuge"},
        {"xx", "tab.settings", "Settings"},         {"", "tab.settings", "Settings"},
        {"de", "no.such.key", "no.such.key"},
    };
    for (const auto& c : cases) {
        AppStrings::Apply(QString::fromLatin1(c.culture));
        EXPECT_EQ(AppStrings::Get(QString::fromLatin1(c.key)), QString::fromUtf8(c.expected))
            << c.culture << " " << c.key;
    }
}

// Every language has a text for every key of the neutral table, and no key
// the neutral table lacks (a key only one table has is a typo).
TEST_F(AppStringsTest, EveryLanguageCoversTheNeutralTable)
{
    const auto neutral = Table(AppStrings::DefaultLanguage);
    ASSERT_FALSE(neutral.isEmpty());
    for (const auto& language : AppStrings::Languages) {
        const auto table = Table(language);
        EXPECT_EQ(table.keys(), neutral.keys()) << language.toStdString();
    }
}

// Arguments take the applied culture's number format, on the UI thread and on
// pool threads alike; a missing argument leaves its placeholder; the key
// itself is formatted when no table has it.
TEST_F(AppStringsTest, FormatsArgumentsWithTheAppliedCulture)
{
    AppStrings::Apply(QStringLiteral("de"));
    EXPECT_EQ(AppStrings::Format(QStringLiteral("{0} GB"), {1.5}), "1,5 GB");
    EXPECT_EQ(AppStrings::Format(QStringLiteral("{0} of {1}, {2}"), {1234567, 2}), "1.234.567 of 2, {2}");
    EXPECT_EQ(AppStrings::Get(QStringLiteral("load {0}"), {0.25}), "load 0,25");
    const auto onPool = QtConcurrent::run([] { return AppStrings::Format(QStringLiteral("{0}"), {2.5}); }).result();
    EXPECT_EQ(onPool, "2,5");
    EXPECT_EQ(QLocale().decimalPoint(), ",");

    AppStrings::Apply(QStringLiteral("en"));
    EXPECT_EQ(AppStrings::Format(QStringLiteral("{0} GB"), {1.5}), "1.5 GB");
}

// The QML lookups: an empty key gives an empty text even with an argument;
// without an argument the text is not formatted; arguments left out keep
// their placeholders.
TEST_F(AppStringsTest, QmlLookups)
{
    AppStrings::Apply(QStringLiteral("en"));
    QmlStrings strings;
    EXPECT_EQ(strings.text(QString()), "");
    EXPECT_EQ(strings.format(QString(), 3), "");
    EXPECT_EQ(strings.plural(QString(), 3), "");
    EXPECT_EQ(strings.text(QStringLiteral("failure.timedOut.host")), "{0} did not answer in time.");
    EXPECT_EQ(strings.format(QStringLiteral("failure.timedOut.host"), QStringLiteral("nas")),
              "nas did not answer in time.");
    EXPECT_EQ(strings.format(QStringLiteral("dashboard.diskRate"), QStringLiteral("1 MB/s"), QStringLiteral("2 MB/s")),
              "R 1 MB/s \u00b7 W 2 MB/s");
    EXPECT_EQ(strings.format(QStringLiteral("dashboard.diskRate"), QStringLiteral("1 MB/s")), "R 1 MB/s \u00b7 W {1}");
}

// Plural forms by the rule of the language whose table holds the text, the
// count as {0} in the applied culture's digits and further arguments after
// it; in C++ and in QML, where a count with fraction digits takes "other".
TEST_F(AppStringsTest, PluralFormsFollowTheLanguageAndTheCount)
{
    struct Case {
        const char* culture;
        qint64 count;
        const char* expected;
    };
    const Case cases[] = {
        {"en", 1, "1 core"},         {"en", 0, "0 cores"}, {"en", 2, "2 cores"}, {"en", -1, "-1 cores"},
        {"en", 1234, "1,234 cores"}, {"de", 1, "1 Kern"},  {"de", 0, "0 Kerne"}, {"de", 1234, "1.234 Kerne"},
        {"de_AT", 1, "1 Kern"},      {"xx", 1, "1 core"},
    };
    QmlStrings strings;
    for (const auto& c : cases) {
        AppStrings::Apply(QString::fromLatin1(c.culture));
        const auto expected = QString::fromUtf8(c.expected);
        EXPECT_EQ(AppStrings::Plural(QStringLiteral("dashboard.cores"), c.count), expected) << c.culture << c.count;
        EXPECT_EQ(Tollgard::App::Localization::PluralText("dashboard.cores", c.count), expected);
        EXPECT_EQ(strings.plural(QStringLiteral("dashboard.cores"), static_cast<double>(c.count)), expected);
    }
    AppStrings::Apply(QStringLiteral("en"));
    EXPECT_EQ(strings.plural(QStringLiteral("dashboard.cores"), 1.5), "1.5 cores");
    // Get gives the "other" form; Plural of a plain text or of no text at all
    // formats what there is, the count first.
    EXPECT_EQ(AppStrings::Get(QStringLiteral("dashboard.cores")), "{0} cores");
    EXPECT_EQ(AppStrings::Plural(QStringLiteral("dashboard.diskRate"), 3, {QStringLiteral("x")}), "R 3 \u00b7 W x");
    EXPECT_EQ(AppStrings::Plural(QStringLiteral("{1}: {0}"), 7, {QStringLiteral("x")}), "x: 7");

    for (qint64 count : {0, 1, 2, 11, 21, 101}) {
        EXPECT_EQ(AppStrings::PluralCategory(QStringLiteral("de"), count), count == 1 ? "one" : "other") << count;
    }
}

// Qt's own texts (the file dialogs, the standard buttons) speak the applied
// language too, and English again after it.
TEST_F(AppStringsTest, QtsOwnTextsFollowTheLanguage)
{
    const auto qt = [](const char* context, const char* text) { return QCoreApplication::translate(context, text); };
    AppStrings::Apply(QStringLiteral("de"));
    EXPECT_EQ(qt("QFileDialog", "All Files (*)"), QStringLiteral("Alle Dateien (*)"));
    EXPECT_EQ(qt("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    // Each module's catalogue, beside qtbase's: Qt Quick's dialogs, the web
    // engine's menus, the web sockets' errors.
    struct Row {
        const char* Context;
        const char* Source;
        const char* German;
    };
    for (const auto& [context, source, german] : {Row{"MessageDialog", "Show Details...", "Details einblenden..."},
                                                  Row{"RenderViewContextMenuQt", "Paste", "Einf\u00fcgen"},
                                                  Row{"QWebSocket", "Connection closed", "Verbindung geschlossen"}}) {
        EXPECT_EQ(qt(context, source), QString::fromUtf8(german)) << context;
    }
    // What Qt's catalogue leaves out, the Qt Quick file dialog's labels.
    EXPECT_EQ(qt("FileDialog", "File name"), QStringLiteral("Dateiname"));
    EXPECT_EQ(qt("FileDialog", "Something else"), QStringLiteral("Something else"));
    AppStrings::Apply(QStringLiteral("de-AT"));
    EXPECT_EQ(qt("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    AppStrings::Apply(AppStrings::DefaultLanguage);
    EXPECT_EQ(qt("QFileDialog", "All Files (*)"), QStringLiteral("All Files (*)"));
    EXPECT_EQ(qt("FileDialog", "File name"), QStringLiteral("File name"));
    EXPECT_EQ(qt("RenderViewContextMenuQt", "Paste"), QStringLiteral("Paste"));
}
