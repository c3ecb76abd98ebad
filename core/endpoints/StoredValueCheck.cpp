#include "core/endpoints/StoredValueCheck.h"

#include "core/common/ControlCharacters.h"

namespace Tollgard::Core::Endpoints {

QString FieldName(CheckedField field)
{
    switch (field) {
    case CheckedField::Address:
        return QStringLiteral("address");
    case CheckedField::UserName:
        return QStringLiteral("user name");
    case CheckedField::ApiToken:
        return QStringLiteral("API token");
    case CheckedField::Password:
        return QStringLiteral("password");
    }
    return {};
}

std::optional<CheckedField> FieldWithControlCharacter(const EndpointConfig& endpoint)
{
    if (ControlCharacters::In(endpoint.Url)) {
        return CheckedField::Address;
    }
    if (endpoint.Auth.Username && ControlCharacters::In(*endpoint.Auth.Username)) {
        return CheckedField::UserName;
    }
    if (endpoint.Auth.Token && ControlCharacters::In(*endpoint.Auth.Token)) {
        return CheckedField::ApiToken;
    }
    return std::nullopt;
}

QString ControlCharacterAtUse(CheckedField field, const QString& recordName)
{
    if (field == CheckedField::Password) {
        return QStringLiteral("The password of \"%1\" contains a control character (a NUL or the like) that cannot be "
                              "sent as it is stored, so nothing was sent. Enter it again in the editor.")
            .arg(recordName);
    }
    return QStringLiteral("The %1 of \"%2\" contains a control character (a line break, a tab or the like), so "
                          "nothing was sent. Remove it in the editor.")
        .arg(FieldName(field), recordName);
}

UserText ControlCharacterStatement(CheckedField field, const QString& recordName)
{
    switch (field) {
    case CheckedField::Address:
        return UserText::Of("endpoint.controlCharacter.address", {recordName});
    case CheckedField::UserName:
        return UserText::Of("endpoint.controlCharacter.userName", {recordName});
    case CheckedField::Password:
        return UserText::Of("endpoint.controlCharacter.password", {recordName});
    case CheckedField::ApiToken:
        break;
    }
    return UserText::Of("endpoint.controlCharacter.apiToken", {recordName});
}

} // namespace Tollgard::Core::Endpoints
