#include "core/export/ControlCharacterCheck.h"

#include "core/credentials/StoredValueCheck.h"

namespace Tollgard::Core::Export {

namespace {

QString Where(Endpoints::CheckedField field, const QString& recordName)
{
    return QStringLiteral("the %1 of \"%2\"").arg(Endpoints::FieldName(field), recordName);
}

template<typename Record>
std::optional<QString> FirstIn(const QList<Record>& records)
{
    for (const Record& record : records) {
        using namespace Endpoints;
        using namespace Credentials;
        if (const auto field = FieldWithControlCharacter(record)) {
            if constexpr (requires { record.DisplayName; }) {
                return Where(*field, record.DisplayName);
            } else {
                return Where(*field, record.Name);
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> ControlCharacterIn(const BackupPayload& payload)
{
    if (auto where = FirstIn(payload.Endpoints)) {
        return where;
    }
    if (auto where = FirstIn(payload.Identities)) {
        return where;
    }
    return FirstIn(payload.ApiKeys);
}

QString ImportRefusedForControlCharacter(const QString& where)
{
    return QStringLiteral("The backup was not imported: %1 contains a control character (a line break, a tab or the "
                          "like). Nothing was changed.")
        .arg(where);
}

QString CloudRefusedForControlCharacter(const QString& where)
{
    return QStringLiteral("The cloud copy was not merged: %1 contains a control character (a line break, a tab or "
                          "the like). Nothing was changed.")
        .arg(where);
}

} // namespace Tollgard::Core::Export
