#pragma once

// Readers for the reply members whose JSON type varies (a number, a text
// holding a number, a boolean). Pure functions; none of them throws.

#include "core/json/ParsedJsonValue.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Proxmox {

using Json::CompactJsonText;
using Json::JsonKind;
using Json::ParsedJsonValue;
using Json::ParseJsonValue;
using Json::PrettyPrintJson;

// A text: a whole decimal number in the 32-bit range, with white space around
// it and one leading sign allowed. A number: its value when written as a whole
// number in range, else rounded half to even and saturated to 32 bits.
// Anything else: absent.
std::optional<int32_t> ExtractOptionalInt(const ParsedJsonValue& value);

// true and false as themselves; a number written as a whole number in the
// 32-bit range is true when not 0. Anything else, texts included: absent.
std::optional<bool> ExtractOptionalBool(const ParsedJsonValue& value);

// A text as itself; any other value as its JSON text, numbers exactly as the
// reply spelled them (1.50 stays 1.50). Undefined and null: absent.
std::optional<QString> FormatJsonScalar(const ParsedJsonValue& value);

// The entry at the index as a double: a number, or a text that reads as a
// decimal number (white space, sign, point and exponent allowed; no
// thousands separators). Absent beyond the end or for anything else.
std::optional<double> ParseLoad(const QList<ParsedJsonValue>& list, int32_t index);

// A console proxy's port: a text holding a 32-bit integer (white space and a
// sign allowed), or a number written as a whole number in the 32-bit range.
// Anything else is no port.
std::optional<int32_t> ReadConsolePort(const ParsedJsonValue& value);

// A whole decimal number in the 32-bit range, with white space around it and
// one leading sign allowed; absent otherwise.
std::optional<int32_t> ParseInt32Text(QStringView text);

} // namespace Tollgard::Core::Proxmox
