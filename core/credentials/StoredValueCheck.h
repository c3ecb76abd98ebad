#pragma once

#include "core/credentials/Credentials.h"
#include "core/endpoints/StoredValueCheck.h"

#include <optional>

namespace Tollgard::Core::Credentials {

// How a password travels to the server. Inside a protocol's own framing (an
// SSH message, a form, a header's Base64) every character arrives as stored,
// but a NUL still ends it: the SSH library and the servers' login code take
// it as a C string, so a shorter password would be tried. XML cannot carry
// most control characters at all (a NUL, a bell) and rewrites a carriage
// return, so none of them goes into an XML body.
enum class PasswordCarrier { Framed, XmlText };

// The credential's field that holds a control character: an identity's
// user name (any control character), its password (as the carrier allows),
// an API key's token.
std::optional<Endpoints::CheckedField> FieldWithControlCharacter(const IdentityCredential& identity,
                                                                 PasswordCarrier carrier = PasswordCarrier::Framed);
std::optional<Endpoints::CheckedField> FieldWithControlCharacter(const ApiKeyCredential& key);

} // namespace Tollgard::Core::Credentials
