// The string tables against the sources that use them: every key the C++ code
// and the QML look up is in every table, in the shape its lookup needs (a
// text, or plural forms), and every key of the tables is used somewhere.
#include "app/localization/AppStrings.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using Tollgard::App::Localization::AppStrings;

namespace {

enum class Lookup { Text, Plural, Listed };

struct Use {
    QString Key;
    Lookup Kind;
    QString Where;
};

QJsonObject Table(const QString& language)
{
    QFile file(QStringLiteral(":/localization/strings/%1.json").arg(language));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << language.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Every use of a key in app/: the lookups with a fixed key (AppStrings::Get
// and ::Plural, the Text and PluralText shorthands, Failures::Stated and
// ::Invalid, Strings.text, .format and .plural in QML), and any other text literal
// shaped like a key of one of the tables' families ("dashboard.demo.linux" in
// a table of the code that picks it, a key in a QML model), outside comment
// lines. A key made at run time is listed whole as such a literal next to the
// code that makes it. The web clients use no table. In core/ only the
// sentences and reasons it states by key (UserText::Of, ::Reason) count: its other literals are
// not the tables' business.
void AddUses(const QString& folder, const QSet<QString>* families, QList<Use>& uses)
{
    static const QRegularExpression lookup(QStringLiteral(
        R"((AppStrings::Get|AppStrings::Plural|\bPluralText|\bText|\bStated|\bInvalid|UserText::Of|UserText::Reason)"
        R"(|Strings\.text|Strings\.format|Strings\.plural)\(\s*)"
        R"((?:QStringLiteral\(|QString::fromLatin1\(|QLatin1String\(|u)?)"
        R"(["']([^"'\n]*)["'])"));
    static const QRegularExpression literal(QStringLiteral(R"(["']([a-z][A-Za-z0-9]*(?:\.[A-Za-z0-9]+)+)["'])"));
    const QString root = QStringLiteral(TOLLGARD_SOURCE_DIR "/") + folder;
    QDirIterator files(
        root, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml"), QStringLiteral("*.js")},
        QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString where = path.mid(root.size() - folder.size());
        if (where.startsWith(QStringLiteral("app/web/"))) {
            continue;
        }
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        // Comment lines name keys as examples, not as uses.
        static const QRegularExpression comments(QStringLiteral(R"(^\s*(//|\*|/\*).*$)"),
                                                 QRegularExpression::MultilineOption);
        const QString text = QString::fromUtf8(file.readAll()).replace(comments, QString());
        QSet<qsizetype> looked;
        for (auto it = lookup.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            if (families == nullptr && !match.captured(1).startsWith(QStringLiteral("UserText::"))) {
                continue;
            }
            const bool plural = match.captured(1).contains(QStringLiteral("lural"));
            uses.append({match.captured(2), plural ? Lookup::Plural : Lookup::Text, where});
            looked.insert(match.capturedStart(2));
        }
        if (families == nullptr) {
            continue;
        }
        for (auto it = literal.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            const QString key = match.captured(1);
            if (!looked.contains(match.capturedStart(1)) && families->contains(key.section(u'.', 0, 0))) {
                uses.append({key, Lookup::Listed, where});
            }
        }
    }
}

QList<Use> UsesInSources(const QSet<QString>& families)
{
    QList<Use> uses;
    AddUses(QStringLiteral("app"), &families, uses);
    AddUses(QStringLiteral("core"), nullptr, uses);
    return uses;
}

} // namespace

// A key looked up but missing from a table, a text where plural forms are
// needed (or the other way round), plural forms without the ones the
// language's rule picks, and a key nothing uses all fail, each named.
TEST(StringKeyUse, EveryUsedKeyIsInEveryTableAndEveryKeyIsUsed)
{
    QHash<QString, QJsonObject> tables;
    QSet<QString> families;
    for (const auto& language : AppStrings::Languages) {
        tables.insert(language, Table(language));
        for (const auto& key : tables[language].keys()) {
            families.insert(key.section(u'.', 0, 0));
        }
    }
    const QList<Use> uses = UsesInSources(families);
    ASSERT_GT(uses.size(), 100) << "the scan found the sources";

    QSet<QString> used;
    for (const Use& use : uses) {
        used.insert(use.Key);
        for (const auto& language : AppStrings::Languages) {
            const auto value = tables[language].value(use.Key);
            const std::string context =
                use.Key.toStdString() + " (" + use.Where.toStdString() + ") in " + language.toStdString();
            EXPECT_FALSE(value.isUndefined()) << "missing: " << context;
            if (use.Kind == Lookup::Text) {
                EXPECT_TRUE(value.isUndefined() || value.isString()) << "plural forms looked up as a text: " << context;
            } else if (use.Kind == Lookup::Plural) {
                EXPECT_TRUE(value.isUndefined() || value.isObject()) << "a text looked up as plural forms: " << context;
            }
        }
    }
    for (const auto& language : AppStrings::Languages) {
        const QJsonObject& table = tables[language];
        for (auto it = table.begin(); it != table.end(); ++it) {
            EXPECT_TRUE(used.contains(it.key()))
                << "unused: " << it.key().toStdString() << " in " << language.toStdString();
            if (!it.value().isObject()) {
                continue;
            }
            const QJsonObject forms = it.value().toObject();
            // The forms the language's rule picks for counts 0 to 200.
            QSet<QString> needed{QStringLiteral("other")};
            for (qint64 count = 0; count <= 200; ++count) {
                needed.insert(AppStrings::PluralCategory(language, count));
            }
            for (const QString& form : needed) {
                EXPECT_TRUE(forms.value(form).isString()) << it.key().toStdString() << " in " << language.toStdString()
                                                          << " lacks the form " << form.toStdString();
            }
        }
    }
}
