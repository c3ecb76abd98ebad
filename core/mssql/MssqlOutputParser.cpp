#include "core/mssql/MssqlOutputParser.h"

#include "core/common/WorkloadJson.h"

namespace Tollgard::Core::Mssql {

std::optional<QStringView> MssqlOutputParser::FindJson(QStringView output) { return CutBetween(output, u'[', u']'); }

QList<MssqlDatabaseSummary> MssqlOutputParser::Parse(QStringView output)
{
    const auto json = FindJson(output);
    if (!json) {
        return {};
    }
    // A null array, or a null element, stands for no database.
    const auto raws =
        Json::FromJson<std::optional<QList<std::optional<MssqlDatabaseRaw>>>>(Json::Parse(json->toUtf8()));
    QList<MssqlDatabaseSummary> databases;
    for (const auto& raw : raws.value_or(QList<std::optional<MssqlDatabaseRaw>>{})) {
        if (raw) {
            databases.append({raw->DatabaseName.value_or(QString()),
                              raw->State.value_or(UnknownDatabaseStateText.toString()), raw->SizeMb});
        }
    }
    return databases;
}

} // namespace Tollgard::Core::Mssql
