#pragma once

#include "core/mssql/MssqlDatabaseSummary.h"

#include <QList>
#include <QString>

// Canned records for demonstration endpoints (see Monitoring::DemoAnswer).
namespace Tollgard::Core::Mssql::MssqlDemoData {

QList<MssqlDatabaseSummary> Databases();

// The state word of the demonstration databases.
inline constexpr const char* OnlineState = "ONLINE";

} // namespace Tollgard::Core::Mssql::MssqlDemoData
