#pragma once

#include "core/mssql/MssqlDatabaseSummary.h"

#include <QList>
#include <QStringView>

#include <optional>

namespace Tollgard::Core::Mssql {

// Reads the JSON array of the SQL Server listing script out of its standard
// output, ignoring text before the first '[' and after the last ']'.
class MssqlOutputParser {
public:
    // Databases in output order; empty when the output holds no array. JSON
    // that does not read, or holds a value of the wrong type, raises
    // FormatError.
    static QList<MssqlDatabaseSummary> Parse(QStringView output);

    // The array text that Parse reads, or nothing when there is none.
    static std::optional<QStringView> FindJson(QStringView output);
};

} // namespace Tollgard::Core::Mssql
