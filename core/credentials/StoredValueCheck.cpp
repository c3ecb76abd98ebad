#include "core/credentials/StoredValueCheck.h"

#include "core/common/ControlCharacters.h"

namespace Tollgard::Core::Credentials {

std::optional<Endpoints::CheckedField> FieldWithControlCharacter(const IdentityCredential& identity)
{
    if (ControlCharacters::In(identity.Username)) {
        return Endpoints::CheckedField::UserName;
    }
    return std::nullopt;
}

std::optional<Endpoints::CheckedField> FieldWithControlCharacter(const ApiKeyCredential& key)
{
    if (ControlCharacters::In(key.Token)) {
        return Endpoints::CheckedField::ApiToken;
    }
    return std::nullopt;
}

} // namespace Tollgard::Core::Credentials
