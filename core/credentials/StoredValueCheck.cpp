#include "core/credentials/StoredValueCheck.h"

#include "core/common/ControlCharacters.h"

namespace Tollgard::Core::Credentials {

std::optional<Endpoints::CheckedField> FieldWithControlCharacter(const IdentityCredential& identity,
                                                                 PasswordCarrier carrier)
{
    if (ControlCharacters::In(identity.Username)) {
        return Endpoints::CheckedField::UserName;
    }
    const bool unsendable = carrier == PasswordCarrier::XmlText ? ControlCharacters::In(identity.Password)
                                                                : identity.Password.contains(QChar(u'\0'));
    if (unsendable) {
        return Endpoints::CheckedField::Password;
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
