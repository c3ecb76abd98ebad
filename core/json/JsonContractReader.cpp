#include "core/json/JsonContractReader.h"

#include "core/common/Errors.h"

#include <charconv>
#include <limits>

namespace Tollgard::Core::Json::Wire {

namespace {

// The integer callbacks hand over only the value; JSON allows one spelling per
// integer, so the text is rebuilt exactly. Positive integers arrive unsigned,
// so a signed zero can only have been written "-0".
std::string IntegerText(const ScalarEvent& event)
{
    if (event.EventType == ScalarEvent::Type::Signed && event.Signed == 0) {
        return "-0";
    }
    char buffer[24];
    const auto result = event.EventType == ScalarEvent::Type::Signed
                            ? std::to_chars(std::begin(buffer), std::end(buffer), event.Signed)
                            : std::to_chars(std::begin(buffer), std::end(buffer), event.Unsigned);
    return std::string(buffer, result.ptr);
}

template<class Int>
const char* ConvertInteger(const ScalarEvent& event, Int& out, const char* expected)
{
    switch (event.EventType) {
    case ScalarEvent::Type::Signed:
        if (event.Signed < std::numeric_limits<Int>::min() || event.Signed > std::numeric_limits<Int>::max()) {
            return expected;
        }
        out = static_cast<Int>(event.Signed);
        return nullptr;
    case ScalarEvent::Type::Unsigned:
        if (event.Unsigned > static_cast<uint64_t>(std::numeric_limits<Int>::max())) {
            return expected;
        }
        out = static_cast<Int>(event.Unsigned);
        return nullptr;
    default:
        // A fraction or an exponent (1.0, 1e3) is not a whole number as written.
        return expected;
    }
}

constexpr const char* MemberMissing = "the required member is missing";

// The reader's own reasons by key; a reason a contract of its own gives
// (an object or a list the server may send instead) is said by the place.
UserText LayoutReason(const char* reason, const QString& path)
{
    const struct {
        const char* Reason;
        UserText Text;
    } known[] = {
        {NullRefused, UserText::Reason("reply.nullAt", {path})},
        {ExpectedText, UserText::Reason("reply.notTextAt", {path})},
        {ExpectedInt32, UserText::Reason("reply.notInt32At", {path})},
        {ExpectedInt64, UserText::Reason("reply.notInt64At", {path})},
        {ExpectedNumber, UserText::Reason("reply.notNumberAt", {path})},
        {ExpectedObject, UserText::Reason("reply.notObjectAt", {path})},
        {ExpectedList, UserText::Reason("reply.notListAt", {path})},
        {ExpectedBoolean, UserText::Reason("reply.notBooleanAt", {path})},
        {MemberMissing, UserText::Reason("reply.missingAt", {path})},
    };
    for (const auto& entry : known) {
        if (std::string_view(entry.Reason) == reason) {
            return entry.Text;
        }
    }
    return UserText::Reason("reply.unexpectedAt", {path});
}

} // namespace

const char* ConvertScalar(const ScalarEvent& event, QString& out)
{
    if (event.EventType != ScalarEvent::Type::String) {
        return ExpectedText;
    }
    out = QString::fromUtf8(event.Text.data(), static_cast<qsizetype>(event.Text.size()));
    return nullptr;
}

const char* ConvertScalar(const ScalarEvent& event, int32_t& out) { return ConvertInteger(event, out, ExpectedInt32); }

const char* ConvertScalar(const ScalarEvent& event, int64_t& out) { return ConvertInteger(event, out, ExpectedInt64); }

const char* ConvertScalar(const ScalarEvent& event, double& out)
{
    switch (event.EventType) {
    case ScalarEvent::Type::Signed:
        out = event.Signed == 0 ? -0.0 : static_cast<double>(event.Signed);
        return nullptr;
    case ScalarEvent::Type::Unsigned:
        out = static_cast<double>(event.Unsigned);
        return nullptr;
    case ScalarEvent::Type::Float:
        out = event.Float;
        return nullptr;
    default:
        return ExpectedNumber;
    }
}

const char* ConvertScalar(const ScalarEvent& event, bool& out)
{
    if (event.EventType != ScalarEvent::Type::Boolean) {
        return ExpectedBoolean;
    }
    out = event.Boolean;
    return nullptr;
}

const char* ConvertScalar(const ScalarEvent& event, ParsedJsonValue& out)
{
    out = ParsedJsonValue{}; // a repeated key replaces what came before
    switch (event.EventType) {
    case ScalarEvent::Type::Null:
        out.Kind = JsonKind::Null;
        break;
    case ScalarEvent::Type::Boolean:
        out.Kind = event.Boolean ? JsonKind::True : JsonKind::False;
        break;
    case ScalarEvent::Type::Signed:
    case ScalarEvent::Type::Unsigned:
        out.Kind = JsonKind::Number;
        out.Text = IntegerText(event);
        break;
    case ScalarEvent::Type::Float:
        out.Kind = JsonKind::Number;
        out.Text = std::string(event.Text);
        break;
    case ScalarEvent::Type::String:
        out.Kind = JsonKind::String;
        out.Text = std::string(event.Text);
        break;
    }
    return nullptr;
}

ContractReader::ContractReader(void* root, const SlotOps* rootOps) : m_root(root), m_rootOps(rootOps)
{
    m_frames.reserve(16);
}

void ContractReader::Run(QByteArrayView body)
{
    const char* begin = body.data();
    const char* end = begin + body.size();
    if (!nlohmann::json::sax_parse(begin, end, this)) {
        if (m_reason.Key.isEmpty()) {
            throw FormatError(FailureKind::ProtocolError, m_error);
        }
        throw FormatError(FailureKind::ProtocolError, m_error, m_reason);
    }
}

void ContractReader::PushRecord(void* record, const RecordTable& table)
{
    m_frames.push_back(Frame{Frame::Kind::Record, record, &table});
}

void ContractReader::PushList(void* list, const ListOps& ops)
{
    m_frames.push_back(Frame{Frame::Kind::List, list, nullptr, &ops});
}

void ContractReader::PushValue(ParsedJsonValue* value)
{
    const auto kind = value->Kind == JsonKind::Object ? Frame::Kind::ValueObject : Frame::Kind::ValueArray;
    m_frames.push_back(Frame{kind, value});
}

ContractReader::Slot ContractReader::NextSlot()
{
    if (m_frames.empty()) {
        return {m_root, m_rootOps};
    }
    Frame& frame = m_frames.back();
    switch (frame.FrameKind) {
    case Frame::Kind::Record: {
        if (frame.Member < 0) {
            return {nullptr, nullptr};
        }
        const MemberInfo& member = frame.Table->Members[frame.Member];
        frame.Seen |= uint64_t{1} << frame.Member;
        return {member.Access(frame.Target), member.Ops};
    }
    case Frame::Kind::List:
        ++frame.Index;
        return {frame.List->Append(frame.Target), frame.List->Element};
    case Frame::Kind::ValueObject:
        // key() has appended the member's value already.
        return {&static_cast<ParsedJsonValue*>(frame.Target)->Items.back(), &Wire::Slot<ParsedJsonValue>::Ops};
    case Frame::Kind::ValueArray:
        return {&static_cast<ParsedJsonValue*>(frame.Target)->Items.emplace_back(), &Wire::Slot<ParsedJsonValue>::Ops};
    case Frame::Kind::Skip:
        break;
    }
    return {nullptr, nullptr};
}

bool ContractReader::Scalar(const ScalarEvent& event)
{
    const Slot slot = NextSlot();
    if (slot.Ops == nullptr) {
        return true;
    }
    if (const char* refused = slot.Ops->Scalar(slot.Target, event)) {
        return Fail(refused);
    }
    return true;
}

bool ContractReader::Begin(bool object)
{
    if (++m_depth > MaxDepth) {
        m_error = QStringLiteral("The reply is nested more than %1 levels deep.").arg(MaxDepth);
        m_reason = UserText::Reason("reply.nestedTooDeep", {QString::number(MaxDepth)});
        return false;
    }
    const Slot slot = NextSlot();
    if (slot.Ops == nullptr) {
        m_frames.push_back(Frame{Frame::Kind::Skip, nullptr});
        return true;
    }
    const char* refused = object ? slot.Ops->BeginObject(slot.Target, *this) : slot.Ops->BeginArray(slot.Target, *this);
    return refused == nullptr || Fail(refused);
}

bool ContractReader::End()
{
    --m_depth;
    Frame& frame = m_frames.back();
    if (frame.FrameKind == Frame::Kind::Record) {
        for (std::size_t i = 0; i < frame.Table->Count; ++i) {
            if (frame.Table->Members[i].Required && (frame.Seen & (uint64_t{1} << i)) == 0) {
                frame.Member = static_cast<int32_t>(i);
                return Fail(MemberMissing);
            }
        }
    }
    m_frames.pop_back();
    return true;
}

bool ContractReader::Fail(const char* reason)
{
    const QString path = Path();
    m_error =
        QStringLiteral("The reply does not have the expected layout at %1: %2.").arg(path, QString::fromUtf8(reason));
    m_reason = LayoutReason(reason, path);
    return false;
}

QString ContractReader::Path() const
{
    QString path = QStringLiteral("$");
    for (const Frame& frame : m_frames) {
        switch (frame.FrameKind) {
        case Frame::Kind::Record:
            if (frame.Member >= 0) {
                const std::string_view key = frame.Table->Members[frame.Member].Key;
                path += QLatin1Char('.') + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
            }
            break;
        case Frame::Kind::List:
            path += QStringLiteral("[%1]").arg(frame.Index - 1);
            break;
        case Frame::Kind::ValueObject:
        case Frame::Kind::ValueArray:
        case Frame::Kind::Skip:
            // Parsed values and skipped members accept everything: no
            // reading error can come from inside them.
            return path;
        }
    }
    return path;
}

bool ContractReader::null() { return Scalar(ScalarEvent{ScalarEvent::Type::Null}); }

bool ContractReader::boolean(bool value)
{
    ScalarEvent event{ScalarEvent::Type::Boolean};
    event.Boolean = value;
    return Scalar(event);
}

bool ContractReader::number_integer(int64_t value)
{
    ScalarEvent event{ScalarEvent::Type::Signed};
    event.Signed = value;
    return Scalar(event);
}

bool ContractReader::number_unsigned(uint64_t value)
{
    ScalarEvent event{ScalarEvent::Type::Unsigned};
    event.Unsigned = value;
    return Scalar(event);
}

bool ContractReader::number_float(double value, const std::string& text)
{
    ScalarEvent event{ScalarEvent::Type::Float};
    event.Float = value;
    event.Text = text;
    return Scalar(event);
}

bool ContractReader::string(std::string& value)
{
    ScalarEvent event{ScalarEvent::Type::String};
    event.Text = value;
    return Scalar(event);
}

bool ContractReader::binary(nlohmann::json::binary_t&)
{
    // JSON text has no binary values; only the binary formats produce this.
    m_error = QStringLiteral("The reply is not valid JSON.");
    m_reason = UserText::Reason("reply.notJson");
    return false;
}

bool ContractReader::start_object(std::size_t) { return Begin(true); }

bool ContractReader::key(std::string& key)
{
    Frame& frame = m_frames.back();
    if (frame.FrameKind == Frame::Kind::Record) {
        frame.Member = -1;
        for (std::size_t i = 0; i < frame.Table->Count; ++i) {
            if (frame.Table->Members[i].Key == key) {
                frame.Member = static_cast<int32_t>(i);
                break;
            }
        }
    } else if (frame.FrameKind == Frame::Kind::ValueObject) {
        auto* value = static_cast<ParsedJsonValue*>(frame.Target);
        value->Keys.push_back(key);
        value->Items.emplace_back();
    }
    return true;
}

bool ContractReader::end_object() { return End(); }

bool ContractReader::start_array(std::size_t) { return Begin(false); }

bool ContractReader::end_array() { return End(); }

bool ContractReader::parse_error(std::size_t position, const std::string&, const nlohmann::json::exception& error)
{
    // Drop the library's "[json.exception.parse_error.101] " tag.
    std::string_view message = error.what();
    if (const auto tagEnd = message.find("] "); message.starts_with('[') && tagEnd != std::string_view::npos) {
        message.remove_prefix(tagEnd + 2);
    }
    // The library quotes the token it stopped in, which may be most of a
    // login ticket cut off in transit; the position says where it failed.
    if (const auto quoted = message.find("; last read: "); quoted != std::string_view::npos) {
        message = message.substr(0, quoted);
    }
    m_error = QStringLiteral("The reply is not valid JSON: %1")
                  .arg(QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
    // The library's words are English; the page says where it stopped.
    m_reason = UserText::Reason("reply.notJsonAt", {QString::number(position)});
    return false;
}

} // namespace Tollgard::Core::Json::Wire
