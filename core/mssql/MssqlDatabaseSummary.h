#pragma once

#include "core/common/Json.h"

#include <QString>

#include <optional>
#include <tuple>

namespace Tollgard::Core::Mssql {

// Stands for a database whose state the server did not report.
inline constexpr QStringView UnknownDatabaseStateText = u"UNKNOWN";

struct MssqlDatabaseSummary {
    QString Name;
    QString StateDescription;
    // Megabytes of 1,048,576 bytes.
    double SizeMegabytes = 0;

    bool operator==(const MssqlDatabaseSummary&) const = default;
};

// One database as the listing script prints it.
struct MssqlDatabaseRaw {
    std::optional<QString> DatabaseName;
    std::optional<QString> State;
    double SizeMb = 0;

    bool operator==(const MssqlDatabaseRaw&) const = default;
};

inline auto JsonFields(Json::Tag<MssqlDatabaseRaw>)
{
    using R = MssqlDatabaseRaw;
    return std::tuple{Json::Optional("DatabaseName", &R::DatabaseName), Json::Optional("State", &R::State),
                      Json::Optional("SizeMb", &R::SizeMb)};
}

} // namespace Tollgard::Core::Mssql
