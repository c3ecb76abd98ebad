#include "core/iis/IisOutputParser.h"

#include "core/common/Errors.h"
#include "core/common/WorkloadJson.h"

#include <QHash>

namespace Tollgard::Core::Iis {

std::optional<QStringView> IisOutputParser::FindJson(QStringView output)
{
    // An array before any object is no listing of ours: read whole, it fails.
    const qsizetype brace = output.indexOf(u'{');
    const qsizetype bracket = output.indexOf(u'[');
    if (brace < 0 || (bracket >= 0 && bracket < brace)) {
        return std::nullopt;
    }
    return CutBetween(output, u'{', u'}');
}

QList<IisSiteSummary> IisOutputParser::Parse(QStringView output)
{
    // A module's warning line before the object is not part of it; output
    // with no object at all is read whole (null, or what the reader refuses).
    const auto json = FindJson(output);
    const QStringView text = json ? *json : output;
    const auto collection = Json::FromJson<std::optional<IisCollectionRaw>>(Json::Parse(text.toUtf8()));
    if (!collection || !collection->Sites) {
        return {};
    }
    const QString unknownState = UnknownStateText.toString();

    QHash<QString, QString> poolStates;
    for (const auto& pool : collection->Pools.value_or(QList<std::optional<IisAppPoolRaw>>{})) {
        if (!pool || !pool->Name) {
            continue;
        }
        if (poolStates.contains(*pool->Name)) {
            throw FormatError(FailureKind::ProtocolError,
                              QStringLiteral("The application pool \"%1\" is listed twice.").arg(*pool->Name),
                              UserText::Reason("iis.reply.poolListedTwice", {*pool->Name}));
        }
        poolStates.insert(*pool->Name, pool->State.value_or(unknownState));
    }

    QList<IisSiteSummary> sites;
    sites.reserve(collection->Sites->size());
    for (const auto& site : *collection->Sites) {
        if (!site) {
            continue;
        }
        QString poolState = unknownState;
        if (site->ApplicationPool) {
            poolState = poolStates.value(*site->ApplicationPool, unknownState);
        }
        sites.append({site->Name.value_or(QString()), site->State.value_or(unknownState),
                      site->PhysicalPath.value_or(QString()), site->Bindings.value_or(QString()),
                      site->ApplicationPool.value_or(QString()), std::move(poolState)});
    }
    return sites;
}

} // namespace Tollgard::Core::Iis
