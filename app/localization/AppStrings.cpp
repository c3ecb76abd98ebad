#include "app/localization/AppStrings.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QCoreApplication>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QLocale>
#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QTranslator>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Tollgard::App::Localization {
namespace {

// A text, or the plural forms of one (category to text).
struct Entry {
    QString Text;
    QHash<QString, QString> Forms;
};

using Table = QHash<QString, Entry>;

const QString OtherForm = QStringLiteral("other");

struct Tables {
    QMutex Mutex;
    QHash<QString, std::optional<Table>> Loaded;
    // Most specific first, the neutral table last.
    QStringList Chain{QStringLiteral("en")};
};

Tables& State()
{
    static Tables tables;
    return tables;
}

std::optional<Table> LoadTable(const QString& name)
{
    QFile file(QStringLiteral(":/localization/strings/%1.json").arg(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const auto document = QJsonDocument::fromJson(file.readAll());
    Table table;
    const auto object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString()) {
            table.insert(it.key(), Entry{it.value().toString(), {}});
        } else if (it.value().isObject()) {
            const auto forms = it.value().toObject();
            Entry entry;
            for (auto form = forms.begin(); form != forms.end(); ++form) {
                entry.Forms.insert(form.key(), form.value().toString());
            }
            entry.Text = entry.Forms.value(OtherForm);
            table.insert(it.key(), entry);
        }
    }
    return table;
}

// The names tried for a culture: "de_CH" -> de_CH, de, en.
QStringList ChainFor(const QString& culture)
{
    QStringList chain;
    auto name = culture;
    name.replace(u'-', u'_');
    if (!name.isEmpty()) {
        chain.append(name);
        const auto language = name.section(u'_', 0, 0);
        if (language != name) {
            chain.append(language);
        }
    }
    if (!chain.contains(AppStrings::DefaultLanguage)) {
        chain.append(AppStrings::DefaultLanguage);
    }
    return chain;
}

// The entry for a key along the applied chain, with the name of the table
// that holds it; none when no table has the key.
std::optional<std::pair<Entry, QString>> Find(const QString& key)
{
    auto& state = State();
    QMutexLocker lock(&state.Mutex);
    for (const auto& name : state.Chain) {
        auto it = state.Loaded.find(name);
        if (it == state.Loaded.end()) {
            it = state.Loaded.insert(name, LoadTable(name));
        }
        if (it->has_value()) {
            const auto entry = (*it)->constFind(key);
            if (entry != (*it)->constEnd()) {
                return std::pair{*entry, name};
            }
        }
    }
    return std::nullopt;
}

// The form of a key's entry for a plural category; a plain text serves every
// count, and a missing category takes the "other" form.
QString FormOf(const QString& key, const std::function<QString(const QString& language)>& category)
{
    const auto found = Find(key);
    if (!found) {
        return key;
    }
    const auto& [entry, table] = *found;
    if (entry.Forms.isEmpty()) {
        return entry.Text;
    }
    return entry.Forms.value(category(table.section(u'_', 0, 0)), entry.Text);
}

QString Render(const QVariant& value, const QLocale& locale)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return locale.toString(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return locale.toString(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return locale.toString(value.toULongLong());
    case QMetaType::QDate:
        return locale.toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QDateTime:
        return locale.toString(value.toDateTime().toLocalTime(), QLocale::ShortFormat);
    default:
        return value.toString();
    }
}

} // namespace

const QStringList AppStrings::Languages{QStringLiteral("en"), QStringLiteral("de")};
const QString AppStrings::DefaultLanguage = QStringLiteral("en");

namespace {

// Qt's own texts that its catalogues leave out: Qt 6.4 has none for the
// labels of the Qt Quick file dialog ("File name", "Filter"), which then stay
// English in every language. These come from our tables instead; any other
// text falls through to Qt's catalogue.
class QtCatalogueGaps : public QTranslator {
public:
    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        static const struct {
            const char* Context;
            const char* Source;
            const char* Key;
        } gaps[] = {
            {"FileDialog", "File name", "qt.fileDialog.fileName"},
            {"FileDialog", "Filter", "qt.fileDialog.filter"},
        };
        if (context == nullptr || sourceText == nullptr) {
            return {};
        }
        for (const auto& gap : gaps) {
            if (qstrcmp(context, gap.Context) == 0 && qstrcmp(sourceText, gap.Source) == 0) {
                return AppStrings::Get(QString::fromLatin1(gap.Key));
            }
        }
        return {};
    }
};

// Qt's own catalogues, from Debian's qt6-translations-l10n, of every Qt
// module the window uses: qt_<lang> points at qtbase (the file dialogs'
// "Cancel", the standard buttons, the sockets' errors) and qtmultimedia
// only; Qt Quick and its dialogs, the web engine (its menus and dialogs, when
// its controls' delegates are installed) and the console sockets each have a
// catalogue of their own. scripts/check-qml-imports reads this list and
// fails where one is not installed.
constexpr const char* QtCatalogues[] = {"qt", "qtdeclarative", "qtwebengine", "qtwebsockets"};

// Qt's own texts in the same language: every catalogue above, and the gaps
// above fill what they miss. English needs none; a language Qt has no
// catalogue for keeps Qt's English.
void ApplyQtTranslations(const QLocale& locale)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return;
    }
    // Owned by the application, so they go with it at exit; replaced when
    // the language changes. A pointer the application already deleted reads
    // as null.
    static std::vector<QPointer<QTranslator>> installed;
    for (const QPointer<QTranslator>& translator : installed) {
        if (translator != nullptr) {
            QCoreApplication::removeTranslator(translator);
            delete translator.data();
        }
    }
    installed.clear();
    if (locale.language() == QLocale::English || locale.language() == QLocale::C) {
        return;
    }
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogue : QtCatalogues) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(locale, QString::fromLatin1(catalogue), QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator.get())) {
            translator->setParent(application);
            installed.emplace_back(translator.release());
        }
    }
    // Installed last, so asked first.
    auto supplement = std::make_unique<QtCatalogueGaps>();
    if (QCoreApplication::installTranslator(supplement.get())) {
        supplement->setParent(application);
        installed.emplace_back(supplement.release());
    }
}

} // namespace

void AppStrings::Apply(const QString& culture)
{
    // An unknown name gives the C locale in Qt; formats then stay plain, and
    // the tables still fall back to the neutral one.
    const QLocale locale(culture);
    QLocale::setDefault(locale);
    {
        auto& state = State();
        QMutexLocker lock(&state.Mutex);
        state.Chain = ChainFor(culture);
    }
    ApplyQtTranslations(locale);
}

QString AppStrings::Get(const QString& key)
{
    const auto found = Find(key);
    return found ? found->first.Text : key;
}

QString AppStrings::Get(const QString& key, const QVariantList& arguments) { return Format(Get(key), arguments); }

QString AppStrings::Plural(const QString& key, qint64 count, const QVariantList& arguments)
{
    const auto text = FormOf(key, [count](const QString& language) { return PluralCategory(language, count); });
    return Format(text, QVariantList{count} + arguments);
}

QString AppStrings::PluralCategory(const QString&, qint64 count)
{
    // English and German, and the neutral rule for any other language: one
    // for exactly 1 (with no fraction digits shown), other for the rest. A
    // language whose rule differs (French takes one for 0 too) gets a case here.
    return count == 1 ? QStringLiteral("one") : OtherForm;
}

QString AppStrings::Format(const QString& text, const QVariantList& arguments)
{
    static const QRegularExpression placeholder(QStringLiteral(R"(\{(\d+)\})"));
    const QLocale locale;
    QString result;
    qsizetype last = 0;
    auto matches = placeholder.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        bool ok = false;
        const auto index = match.captured(1).toInt(&ok);
        result += QStringView(text).mid(last, match.capturedStart() - last);
        if (ok && index >= 0 && index < arguments.size()) {
            result += Render(arguments.at(index), locale);
        } else {
            // A placeholder without an argument stays as written.
            result += match.captured();
        }
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

QString QmlStrings::text(const QString& key) const { return key.isEmpty() ? QString() : AppStrings::Get(key); }

namespace {

// The arguments QML gave: an argument it left out arrives invalid.
QVariantList Given(std::initializer_list<QVariant> arguments)
{
    QVariantList list(arguments);
    while (!list.isEmpty() && !list.last().isValid()) {
        list.removeLast();
    }
    return list;
}

} // namespace

QString QmlStrings::format(const QString& key, const QVariant& arg0, const QVariant& arg1, const QVariant& arg2,
                           const QVariant& arg3) const
{
    return key.isEmpty() ? QString() : AppStrings::Get(key, Given({arg0, arg1, arg2, arg3}));
}

QString QmlStrings::plural(const QString& key, double count, const QVariant& arg1, const QVariant& arg2,
                           const QVariant& arg3) const
{
    if (key.isEmpty()) {
        return QString();
    }
    const QVariantList more = Given({arg1, arg2, arg3});
    const bool whole = std::isfinite(count) && std::trunc(count) == count && std::abs(count) < 9.0e15;
    if (whole) {
        return AppStrings::Plural(key, static_cast<qint64>(count), more);
    }
    // A count with fraction digits takes the "other" form in both languages.
    const auto text = FormOf(key, [](const QString&) { return OtherForm; });
    return AppStrings::Format(text, QVariantList{count} + more);
}

} // namespace Tollgard::App::Localization
