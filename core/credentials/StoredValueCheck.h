#pragma once

#include "core/credentials/Credentials.h"
#include "core/endpoints/StoredValueCheck.h"

#include <optional>

namespace Tollgard::Core::Credentials {

// The credential's field that holds a control character: an identity's
// user name, an API key's token. A password is sent only inside the
// protocol's own framing, never as a line of its own, and is left as typed.
std::optional<Endpoints::CheckedField> FieldWithControlCharacter(const IdentityCredential& identity);
std::optional<Endpoints::CheckedField> FieldWithControlCharacter(const ApiKeyCredential& key);

} // namespace Tollgard::Core::Credentials
