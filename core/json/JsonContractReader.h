#pragma once

// The one reader of JSON that comes from outside (server replies, what hosts
// print): a SAX handler over nlohmann-json that
// writes each value straight into the member it belongs to, found through a
// table of keys per record type. Nothing but the records themselves is built,
// and numbers keep their spelling where a parsed value holds them.
//
// A reader declares a Contract<T> for each record it reads (in this
// namespace, in its own .cpp file) and calls Read<T>; include this header
// only from .cpp files.

#include "core/common/UserText.h"
#include "core/json/ParsedJsonValue.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Tollgard::Core::Json::Wire {

class ContractReader;

// One scalar as the parser hands it over.
struct ScalarEvent {
    enum class Type : uint8_t { Null, Boolean, Signed, Unsigned, Float, String };
    Type EventType = Type::Null;
    bool Boolean = false;
    int64_t Signed = 0;    // a negative integer, or -0
    uint64_t Unsigned = 0; // a non-negative integer
    double Float = 0;      // anything with a fraction or exponent, or beyond 64 bits
    std::string_view Text; // Float: the number as spelled. String: the decoded text.
};

// What one slot (a record member, a list entry, the whole reply) does with the
// value that arrives for it. Each function returns nullptr when it took the
// value, or the reason it refused it.
struct SlotOps {
    const char* (*Scalar)(void* slot, const ScalarEvent& event);
    const char* (*BeginObject)(void* slot, ContractReader& reader);
    const char* (*BeginArray)(void* slot, ContractReader& reader);
};

struct MemberInfo {
    std::string_view Key;
    bool Required;
    const SlotOps* Ops;
    void* (*Access)(void* record);
};

struct RecordTable {
    const MemberInfo* Members;
    std::size_t Count;
};

struct ListOps {
    void* (*Append)(void* list);
    const SlotOps* Element;
};

// Specialised for every record type: `static constexpr MemberInfo Members[]`.
template<class T>
struct Contract;

template<class T>
concept Record = requires { Contract<T>::Members; };

template<class T>
struct IsQList : std::false_type {};
template<class E>
struct IsQList<QList<E>> : std::true_type {};

inline constexpr const char* NullRefused = "a value is required here, not null";
inline constexpr const char* ExpectedText = "expected a text";
inline constexpr const char* ExpectedInt32 = "expected a whole number within the 32-bit range";
inline constexpr const char* ExpectedInt64 = "expected a whole number within the 64-bit range";
inline constexpr const char* ExpectedNumber = "expected a number";
inline constexpr const char* ExpectedObject = "expected an object";
inline constexpr const char* ExpectedList = "expected a list";
inline constexpr const char* ExpectedBoolean = "expected true or false";

const char* ConvertScalar(const ScalarEvent& event, QString& out);
const char* ConvertScalar(const ScalarEvent& event, int32_t& out);
const char* ConvertScalar(const ScalarEvent& event, int64_t& out);
const char* ConvertScalar(const ScalarEvent& event, double& out);
const char* ConvertScalar(const ScalarEvent& event, bool& out);
const char* ConvertScalar(const ScalarEvent& event, ParsedJsonValue& out);

template<class T>
constexpr const char* ExpectedFor()
{
    if constexpr (Record<T>) {
        return ExpectedObject;
    } else if constexpr (IsQList<T>::value) {
        return ExpectedList;
    } else if constexpr (std::is_same_v<T, QString>) {
        return ExpectedText;
    } else if constexpr (std::is_same_v<T, int32_t>) {
        return ExpectedInt32;
    } else if constexpr (std::is_same_v<T, int64_t>) {
        return ExpectedInt64;
    } else if constexpr (std::is_same_v<T, bool>) {
        return ExpectedBoolean;
    } else {
        static_assert(std::is_same_v<T, double>, "no reading rule for this member type");
        return ExpectedNumber;
    }
}

template<Record T>
const RecordTable& TableOf();
template<class E>
const ListOps& ListOpsOf();

class ContractReader {
public:
    static constexpr int MaxDepth = 64;

    ContractReader(void* root, const SlotOps* rootOps);

    // Parses the whole body into the root slot; throws FormatError.
    void Run(QByteArrayView body);

    void PushRecord(void* record, const RecordTable& table);
    void PushList(void* list, const ListOps& ops);
    void PushValue(ParsedJsonValue* value);

    // The SAX interface of nlohmann::json::sax_parse.
    bool null();
    bool boolean(bool value);
    bool number_integer(int64_t value);
    bool number_unsigned(uint64_t value);
    bool number_float(double value, const std::string& text);
    bool string(std::string& value);
    bool binary(nlohmann::json::binary_t& value);
    bool start_object(std::size_t size);
    bool key(std::string& key);
    bool end_object();
    bool start_array(std::size_t size);
    bool end_array();
    bool parse_error(std::size_t position, const std::string& lastToken, const nlohmann::json::exception& error);

private:
    struct Frame {
        enum class Kind : uint8_t { Record, List, ValueObject, ValueArray, Skip };
        Kind FrameKind;
        void* Target;
        const RecordTable* Table = nullptr;
        const ListOps* List = nullptr;
        int32_t Member = -1; // Record: the member whose value comes next; -1 skips the value
        uint64_t Seen = 0;   // Record: one bit per member read
        int64_t Index = 0;   // List: entries so far
    };
    struct Slot {
        void* Target;
        const SlotOps* Ops; // nullptr: the value is skipped
    };

    Slot NextSlot();
    bool Scalar(const ScalarEvent& event);
    bool Begin(bool object);
    bool End();
    bool Fail(const char* reason);
    QString Path() const;

    void* m_root;
    const SlotOps* m_rootOps;
    int m_depth = 0;
    std::vector<Frame> m_frames;
    QString m_error;
    // The same, by key, for the page.
    UserText m_reason;
};

// A plain slot: a required text, a number that is not optional, a list entry,
// a parsed value.
template<class T>
struct Slot {
    static const char* Scalar(void* slot, const ScalarEvent& event)
    {
        if constexpr (std::is_same_v<T, ParsedJsonValue>) {
            return ConvertScalar(event, *static_cast<T*>(slot));
        } else if (event.EventType == ScalarEvent::Type::Null) {
            return NullRefused;
        } else if constexpr (Record<T>) {
            return ExpectedObject;
        } else {
            return ConvertScalar(event, *static_cast<T*>(slot));
        }
    }
    static const char* BeginObject(void* slot, ContractReader& reader)
    {
        if constexpr (Record<T>) {
            reader.PushRecord(slot, TableOf<T>());
            return nullptr;
        } else if constexpr (std::is_same_v<T, ParsedJsonValue>) {
            *static_cast<ParsedJsonValue*>(slot) = ParsedJsonValue{JsonKind::Object};
            reader.PushValue(static_cast<ParsedJsonValue*>(slot));
            return nullptr;
        } else {
            return ExpectedFor<T>();
        }
    }
    static const char* BeginArray(void* slot, ContractReader& reader)
    {
        if constexpr (std::is_same_v<T, ParsedJsonValue>) {
            *static_cast<ParsedJsonValue*>(slot) = ParsedJsonValue{JsonKind::Array};
            reader.PushValue(static_cast<ParsedJsonValue*>(slot));
            return nullptr;
        } else {
            return ExpectedFor<T>();
        }
    }
    static constexpr SlotOps Ops{&Scalar, &BeginObject, &BeginArray};
};

// An optional slot: null and a missing member leave it absent.
template<class T>
struct Slot<std::optional<T>> {
    static const char* Scalar(void* slot, const ScalarEvent& event)
    {
        auto& target = *static_cast<std::optional<T>*>(slot);
        if (event.EventType == ScalarEvent::Type::Null) {
            target.reset();
            return nullptr;
        }
        if constexpr (Record<T> || IsQList<T>::value) {
            return ExpectedFor<T>();
        } else {
            T value{};
            const char* refused = ConvertScalar(event, value);
            if (refused == nullptr) {
                target = std::move(value);
            }
            return refused;
        }
    }
    static const char* BeginObject(void* slot, ContractReader& reader)
    {
        if constexpr (Record<T>) {
            auto& target = *static_cast<std::optional<T>*>(slot);
            reader.PushRecord(&target.emplace(), TableOf<T>());
            return nullptr;
        } else {
            return ExpectedFor<T>();
        }
    }
    static const char* BeginArray(void* slot, ContractReader& reader)
    {
        if constexpr (IsQList<T>::value) {
            auto& target = *static_cast<std::optional<T>*>(slot);
            reader.PushList(&target.emplace(), ListOpsOf<typename T::value_type>());
            return nullptr;
        } else {
            return ExpectedFor<T>();
        }
    }
    static constexpr SlotOps Ops{&Scalar, &BeginObject, &BeginArray};
};

template<Record T>
const RecordTable& TableOf()
{
    static_assert(std::size(Contract<T>::Members) <= 64, "one bit per member is kept");
    static constexpr RecordTable table{std::data(Contract<T>::Members), std::size(Contract<T>::Members)};
    return table;
}

template<class E>
const ListOps& ListOpsOf()
{
    static constexpr ListOps ops{
        [](void* list) -> void* { return &static_cast<QList<E>*>(list)->emplaceBack(); },
        &Slot<E>::Ops,
    };
    return ops;
}

template<class M>
struct MemberPointer;
template<class C, class T>
struct MemberPointer<T C::*> {
    using Class = C;
    using Type = T;
};

template<auto M>
void* AccessMember(void* record)
{
    return &(static_cast<typename MemberPointer<decltype(M)>::Class*>(record)->*M);
}

template<auto M, class S = Slot<typename MemberPointer<decltype(M)>::Type>>
constexpr MemberInfo Member(std::string_view key, bool required = false)
{
    return MemberInfo{key, required, &S::Ops, &AccessMember<M>};
}

template<auto M>
constexpr MemberInfo RequiredMember(std::string_view key)
{
    return Member<M>(key, true);
}

// Reads one complete body as T by the contracts: nothing when the body is
// the JSON literal null; FormatError, whose message names the place, when it
// is not JSON or does not fit. The rules are strict: standard UTF-8 JSON;
// keys match exactly, letter case included, and unknown keys are skipped; a
// number member takes only a JSON number (an integer member only one written
// as a whole number within its range); a text member only a JSON text; a
// list only an array; a record only an object. Required members must be
// present and not null; optional ones read null as absent. Nesting is
// limited to MaxDepth levels.
template<class T>
std::optional<T> Read(QByteArrayView body)
{
    std::optional<T> value;
    ContractReader reader(&value, &Slot<std::optional<T>>::Ops);
    reader.Run(body);
    return value;
}

} // namespace Tollgard::Core::Json::Wire
