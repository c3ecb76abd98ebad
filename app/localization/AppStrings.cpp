#include "app/localization/AppStrings.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>

#include <optional>

namespace Tollgard::App::Localization {
namespace {

using Table = QHash<QString, QString>;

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
            table.insert(it.key(), it.value().toString());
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

void AppStrings::Apply(const QString& culture)
{
    // An unknown name gives the C locale in Qt; formats then stay plain, and
    // the tables still fall back to the neutral one.
    QLocale::setDefault(QLocale(culture));
    auto& state = State();
    QMutexLocker lock(&state.Mutex);
    state.Chain = ChainFor(culture);
}

QString AppStrings::Get(const QString& key)
{
    auto& state = State();
    QMutexLocker lock(&state.Mutex);
    for (const auto& name : state.Chain) {
        auto it = state.Loaded.find(name);
        if (it == state.Loaded.end()) {
            it = state.Loaded.insert(name, LoadTable(name));
        }
        if (it->has_value()) {
            const auto text = (*it)->constFind(key);
            if (text != (*it)->constEnd()) {
                return *text;
            }
        }
    }
    return key;
}

QString AppStrings::Get(const QString& key, const QVariantList& arguments)
{
    return Format(Get(key), arguments);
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

QString QmlStrings::text(const QString& key) const
{
    return key.isEmpty() ? QString() : AppStrings::Get(key);
}

QString QmlStrings::format(const QString& key, const QVariant& argument) const
{
    return key.isEmpty() ? QString() : AppStrings::Get(key, {argument});
}

} // namespace Tollgard::App::Localization
