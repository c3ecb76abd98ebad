#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace Tollgard::Core::Json {

enum class JsonKind : int32_t {
    Undefined, // the member was missing from its object
    Object,
    Array,
    String,
    Number,
    True,
    False,
    Null,
};

// A JSON value kept from a reply for members whose JSON type varies between
// servers and versions. Numbers keep the exact text the server sent, so "1.50"
// stays "1.50" and an integer beyond 64 bits is not rounded on the way in.
// A self-contained copy: it does not refer back to the reply's bytes.
// (A std::vector holds the children: a QList of the type being defined is not
// allowed, and the nesting depth is bounded by the reader.)
struct ParsedJsonValue {
    JsonKind Kind = JsonKind::Undefined;
    // String: the decoded text, UTF-8. Number: the number exactly as spelled.
    std::string Text;
    // Object: member names in reply order, duplicates kept; parallel to Items.
    std::vector<std::string> Keys;
    // Array: the elements. Object: the member values.
    std::vector<ParsedJsonValue> Items;

    bool operator==(const ParsedJsonValue&) const = default;
};

// Reads one complete JSON text (UTF-8, no comments, nothing after the value)
// into a parsed value; throws FormatError with the reader's message otherwise.
ParsedJsonValue ParseJsonValue(QByteArrayView json);

// The value as compact JSON text: numbers as received, strings re-escaped.
QString CompactJsonText(const ParsedJsonValue& value);

// The value as indented JSON text: two spaces per level, one member or element
// per line, a space after each colon, no trailing newline. Strings are escaped
// conservatively: everything outside printable ASCII and the characters
// < > & ' " + ` are written as \uXXXX. Numbers are written as received.
// Throws InvalidOperationError for an undefined value (nothing to write).
QString PrettyPrintJson(const ParsedJsonValue& value);

} // namespace Tollgard::Core::Json
