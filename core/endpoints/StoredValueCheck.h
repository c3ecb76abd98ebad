#pragma once

#include "core/common/UserText.h"
#include "core/endpoints/EndpointConfig.h"

#include <QString>

#include <optional>

namespace Tollgard::Core::Endpoints {

// The fields of stored records that reach a header, a form, an XML body, a
// command line or a path, named for the user.
enum class CheckedField { Address, UserName, ApiToken, Password };

// A field's name in a sentence ("address", "user name", "API token").
QString FieldName(CheckedField field);

// The first such field of the endpoint that holds a control character
// (ControlCharacters::In): its address, its user name, its inline token.
std::optional<CheckedField> FieldWithControlCharacter(const EndpointConfig& endpoint);

// Why a stored value cannot be used: the field, the record's name, and
// where to mend it.
QString ControlCharacterAtUse(CheckedField field, const QString& recordName);
// The same for the page, by key.
UserText ControlCharacterStatement(CheckedField field, const QString& recordName);

} // namespace Tollgard::Core::Endpoints
