#pragma once

// Strict JSON forms of the system's records.
//
// Writing is compact, every member in declaration order under its own name,
// absent optionals as null. Reading is strict about types and lenient about
// extra members:
//   - keys match case-sensitively; keys that name no member are skipped;
//   - a missing required member fails the whole value;
//   - a missing optional member reads as the zero value of its type (false, 0,
//     empty, absent), never as the record's construction default;
//   - GUIDs are 36 hyphenated hex characters (written lower case, read in
//     either case, never with braces);
//   - enumerations and integers must be JSON integers within their range;
//   - byte arrays are padded standard Base64; the empty string is no bytes.
// Every failure is a FormatError naming the member path, never its value, so
// a damaged store of secrets cannot leak them through an error message.
//
// A record opts in with a function found by argument-dependent lookup:
//
//   inline auto JsonFields(Json::Tag<Foo>)
//   {
//       return std::tuple{Json::Required("Id", &Foo::Id),
//                         Json::Optional("Note", &Foo::Note)};
//   }
//
// after which ToJson, FromJson, ToJsonText and FromJsonText work for Foo, for
// QList<Foo>, std::optional<Foo> and QMap<QUuid or QString, Foo>.

#include "core/common/Errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace Tollgard::Core::Json {

// What writers produce: members stay in the order they were written.
using Value = nlohmann::ordered_json;
// What Parse produces: member order does not matter on reading, and a sorted
// object keeps look-ups cheap for large inputs.
using Document = nlohmann::json;

template<typename T>
struct Tag {};

template<typename Record, typename Member>
struct Field {
    std::string_view Key;
    Member Record::*Pointer;
    bool IsRequired;
};

template<typename Record, typename Member>
constexpr Field<Record, Member> Required(std::string_view key, Member Record::*pointer)
{
    return {key, pointer, true};
}

template<typename Record, typename Member>
constexpr Field<Record, Member> Optional(std::string_view key, Member Record::*pointer)
{
    return {key, pointer, false};
}

template<typename T>
concept JsonRecord = requires { JsonFields(Tag<T>{}); };

// Parses JSON text (UTF-8). Malformed text, trailing content or invalid UTF-8
// raise FormatError with the byte position only.
Document Parse(QByteArrayView utf8);
Document Parse(const QString& text);
inline Document Parse(const QByteArray& utf8) { return Parse(QByteArrayView(utf8)); }

// Compact UTF-8 text of a value.
QByteArray Dump(const Value& value);

// The 36-character lower-case form, without braces.
std::string GuidText(const QUuid& id);
// Accepts exactly 8-4-4-4-12 hexadecimal digits in either case.
std::optional<QUuid> ParseGuid(std::string_view text);
// Accepts padded standard Base64 only; the empty text is no bytes.
std::optional<QByteArray> DecodeBase64(std::string_view text);

namespace detail {

template<typename T>
struct IsOptional : std::false_type {};
template<typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template<typename T>
struct IsList : std::false_type {};
template<typename T>
struct IsList<QList<T>> : std::true_type {};

template<typename T>
struct IsMap : std::false_type {};
template<typename K, typename V>
struct IsMap<QMap<K, V>> : std::true_type {};

template<typename T>
inline constexpr bool AlwaysFalse = false;

// Where a value sits inside the document, built on the stack while reading
// and turned into text only when something fails.
struct Path {
    const Path* Parent = nullptr;
    std::string_view Key;
    qsizetype Index = -1;
};

// What a reader found wrong with a value: each has its words, for the log,
// and its reason, for the page.
enum class Problem {
    NotInteger,
    OutOfRange,
    NotString,
    NotGuid,
    NotBase64Text,
    NotValidBase64,
    KeyNotGuid,
    Missing,
    NotBoolean,
    NotNumber,
    NotArray,
    NotObject,
    KeyTaken,
};

[[noreturn]] void Fail(const Path* path, Problem problem);

// The members of a written object as the vector they are kept in. Keys of a
// record or a map are distinct already, so appending skips the keyed insert's
// linear search for an earlier equal key.
inline Value::object_t& Members(Value& object) { return object.get_ref<Value::object_t&>(); }

// Integers of every width go through one range check.
template<typename J>
std::int64_t DecodeInteger(const J& json, const Path* path, std::int64_t min, std::int64_t max)
{
    if (!json.is_number_integer()) {
        Fail(path, Problem::NotInteger);
    }
    if (json.is_number_unsigned()) {
        const auto value = json.template get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(max)) {
            Fail(path, Problem::OutOfRange);
        }
        return static_cast<std::int64_t>(value);
    }
    const auto value = json.template get<std::int64_t>();
    if (value < min || value > max) {
        Fail(path, Problem::OutOfRange);
    }
    return value;
}

template<typename J>
const std::string& DecodeString(const J& json, const Path* path, Problem problem)
{
    if (!json.is_string()) {
        Fail(path, problem);
    }
    return json.template get_ref<const std::string&>();
}

template<typename T, typename J>
T Decode(const J& json, const Path* path);

template<typename Key>
Key DecodeKey(const std::string& text, const Path* path)
{
    if constexpr (std::is_same_v<Key, QString>) {
        return QString::fromStdString(text);
    } else if constexpr (std::is_same_v<Key, QUuid>) {
        auto id = ParseGuid(text);
        if (!id) {
            Fail(path, Problem::KeyNotGuid);
        }
        return *id;
    } else {
        static_assert(AlwaysFalse<Key>, "JSON object keys are strings or GUIDs");
    }
}

template<typename Record, typename J, typename Member>
void DecodeField(const J& json, const Path* path, Record& record, const Field<Record, Member>& field)
{
    const Path here{path, field.Key};
    const auto it = json.find(field.Key);
    if (it == json.end()) {
        if (field.IsRequired) {
            Fail(&here, Problem::Missing);
        }
        record.*field.Pointer = Member{};
        return;
    }
    // A list or map that is not required may also be written as null.
    if constexpr (IsList<Member>::value || IsMap<Member>::value) {
        if (!field.IsRequired && it->is_null()) {
            record.*field.Pointer = Member{};
            return;
        }
    }
    record.*field.Pointer = Decode<Member>(*it, &here);
}

template<typename T, typename J>
T Decode(const J& json, const Path* path)
{
    if constexpr (std::is_same_v<T, QString>) {
        return QString::fromStdString(DecodeString(json, path, Problem::NotString));
    } else if constexpr (std::is_same_v<T, QUuid>) {
        auto id = ParseGuid(DecodeString(json, path, Problem::NotGuid));
        if (!id) {
            Fail(path, Problem::NotGuid);
        }
        return *id;
    } else if constexpr (std::is_same_v<T, QByteArray>) {
        auto bytes = DecodeBase64(DecodeString(json, path, Problem::NotBase64Text));
        if (!bytes) {
            Fail(path, Problem::NotValidBase64);
        }
        return *bytes;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!json.is_boolean()) {
            Fail(path, Problem::NotBoolean);
        }
        return json.template get<bool>();
    } else if constexpr (std::is_enum_v<T>) {
        using Underlying = std::underlying_type_t<T>;
        return static_cast<T>(
            DecodeInteger(json, path, std::numeric_limits<Underlying>::min(), std::numeric_limits<Underlying>::max()));
    } else if constexpr (std::is_integral_v<T>) {
        static_assert(std::is_signed_v<T> && sizeof(T) <= sizeof(std::int64_t));
        return static_cast<T>(DecodeInteger(json, path, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!json.is_number()) {
            Fail(path, Problem::NotNumber);
        }
        return json.template get<T>();
    } else if constexpr (IsOptional<T>::value) {
        if (json.is_null()) {
            return std::nullopt;
        }
        return Decode<typename T::value_type>(json, path);
    } else if constexpr (IsList<T>::value) {
        if (!json.is_array()) {
            Fail(path, Problem::NotArray);
        }
        T list;
        list.reserve(static_cast<qsizetype>(json.size()));
        qsizetype index = 0;
        for (const auto& element : json) {
            const Path here{path, {}, index++};
            list.append(Decode<typename T::value_type>(element, &here));
        }
        return list;
    } else if constexpr (IsMap<T>::value) {
        if (!json.is_object()) {
            Fail(path, Problem::NotObject);
        }
        T map;
        for (auto it = json.begin(); it != json.end(); ++it) {
            auto key = DecodeKey<typename T::key_type>(it.key(), path);
            const Path here{path, it.key()};
            // GUID keys read in either case: two spellings of one id must
            // not silently collapse into one entry.
            if (map.contains(key)) {
                Fail(&here, Problem::KeyTaken);
            }
            map.insert(std::move(key), Decode<typename T::mapped_type>(it.value(), &here));
        }
        return map;
    } else if constexpr (JsonRecord<T>) {
        if (!json.is_object()) {
            Fail(path, Problem::NotObject);
        }
        T record{};
        std::apply([&](const auto&... fields) { (DecodeField(json, path, record, fields), ...); },
                   JsonFields(Tag<T>{}));
        return record;
    } else {
        static_assert(AlwaysFalse<T>, "no JSON form for this type");
    }
}

} // namespace detail

template<typename T>
Value ToJson(const T& value)
{
    if constexpr (std::is_same_v<T, QString>) {
        return value.toStdString();
    } else if constexpr (std::is_same_v<T, QUuid>) {
        return GuidText(value);
    } else if constexpr (std::is_same_v<T, QByteArray>) {
        return value.toBase64().toStdString();
    } else if constexpr (std::is_same_v<T, bool>) {
        return value;
    } else if constexpr (std::is_enum_v<T>) {
        return static_cast<std::underlying_type_t<T>>(value);
    } else if constexpr (std::is_arithmetic_v<T>) {
        return value;
    } else if constexpr (detail::IsOptional<T>::value) {
        return value ? ToJson(*value) : Value(nullptr);
    } else if constexpr (detail::IsList<T>::value) {
        auto array = Value::array();
        for (const auto& element : value) {
            array.push_back(ToJson(element));
        }
        return array;
    } else if constexpr (detail::IsMap<T>::value) {
        auto object = Value::object();
        auto& members = detail::Members(object);
        members.reserve(static_cast<std::size_t>(value.size()));
        for (auto it = value.cbegin(); it != value.cend(); ++it) {
            if constexpr (std::is_same_v<typename T::key_type, QUuid>) {
                members.emplace_back(GuidText(it.key()), ToJson(it.value()));
            } else {
                members.emplace_back(it.key().toStdString(), ToJson(it.value()));
            }
        }
        return object;
    } else if constexpr (JsonRecord<T>) {
        auto object = Value::object();
        auto& members = detail::Members(object);
        std::apply(
            [&](const auto&... fields) {
                (members.emplace_back(std::string(fields.Key), ToJson(value.*fields.Pointer)), ...);
            },
            JsonFields(Tag<T>{}));
        return object;
    } else {
        static_assert(detail::AlwaysFalse<T>, "no JSON form for this type");
    }
}

// Reads a value of type T from a parsed document (or from a written Value).
template<typename T, typename J>
T FromJson(const J& json)
{
    return detail::Decode<T>(json, nullptr);
}

template<typename T>
QByteArray ToJsonText(const T& value)
{
    return Dump(ToJson(value));
}

template<typename T>
T FromJsonText(QByteArrayView utf8)
{
    return FromJson<T>(Parse(utf8));
}

template<typename T>
T FromJsonText(const QByteArray& utf8)
{
    return FromJson<T>(Parse(QByteArrayView(utf8)));
}

template<typename T>
T FromJsonText(const QString& text)
{
    return FromJson<T>(Parse(text));
}

} // namespace Tollgard::Core::Json
