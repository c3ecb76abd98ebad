#include "core/mssql/MssqlDemoData.h"

#include "core/monitoring/DemoAnswer.h"

namespace Tollgard::Core::Mssql::MssqlDemoData {

using namespace Monitoring::Demo;

QList<MssqlDatabaseSummary> Databases()
{
    const QString online = QString::fromLatin1(OnlineState);
    return {
        {QStringLiteral("master"), online, 8.0},
        {QStringLiteral("Inventory"), online, Round(245.5 + Random() * 5, 2)},
        {QStringLiteral("Reporting"), online, Round(89.25 + Random() * 3, 2)},
    };
}

} // namespace Tollgard::Core::Mssql::MssqlDemoData
