#include "core/common/Json.h"

#include <vector>

namespace Tollgard::Core::Json {

Document Parse(QByteArrayView utf8)
{
    try {
        return Document::parse(utf8.begin(), utf8.end());
    } catch (const Document::parse_error& error) {
        // The library's own message quotes the text around the fault, which
        // may be a secret; the position is enough to find it.
        const QString at = QString::number(error.byte);
        throw FormatError(FailureKind::ProtocolError, QStringLiteral("The JSON text is malformed at byte %1.").arg(at),
                          UserText::Reason("json.malformedAt", {at}));
    } catch (const Document::exception&) {
        // A number too large for any numeric type, for one.
        throw FormatError(FailureKind::ProtocolError,
                          QStringLiteral("The JSON text holds a value that cannot be read."),
                          UserText::Reason("json.unreadableValue"));
    }
}

Document Parse(const QString& text) { return Parse(QByteArrayView(text.toUtf8())); }

QByteArray Dump(const Value& value)
{
    return QByteArray::fromStdString(value.dump(-1, ' ', false, Value::error_handler_t::replace));
}

std::string GuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toStdString(); }

std::optional<QUuid> ParseGuid(std::string_view text)
{
    // QUuid::fromString also takes braces and other lengths; the stored form
    // is exactly 8-4-4-4-12 hexadecimal digits.
    if (text.size() != 36) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (hyphenPlace ? c != '-' : !hex) {
            return std::nullopt;
        }
    }
    return QUuid::fromString(QLatin1StringView(text.data(), static_cast<qsizetype>(text.size())));
}

std::optional<QByteArray> DecodeBase64(std::string_view text)
{
    // Qt takes unpadded input as well; the stored form always carries padding.
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    auto result = QByteArray::fromBase64Encoding(QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                                                 QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result) {
        return std::nullopt;
    }
    return std::move(result.decoded);
}

namespace detail {

namespace {

// The words of each problem, for the log, and its reason at a member and at
// the top, for the page.
struct ProblemText {
    QLatin1StringView Words;
    UserText AtMember;
    UserText AtTop;
};

ProblemText TextOf(Problem problem)
{
    switch (problem) {
    case Problem::NotInteger:
        return {QLatin1StringView("is not an integer"), UserText::Reason("json.at.notInteger"),
                UserText::Reason("json.notInteger")};
    case Problem::OutOfRange:
        return {QLatin1StringView("is out of range"), UserText::Reason("json.at.outOfRange"),
                UserText::Reason("json.outOfRange")};
    case Problem::NotString:
        return {QLatin1StringView("is not a string"), UserText::Reason("json.at.notString"),
                UserText::Reason("json.notString")};
    case Problem::NotGuid:
        return {QLatin1StringView("is not a GUID"), UserText::Reason("json.at.notGuid"),
                UserText::Reason("json.notGuid")};
    case Problem::NotBase64Text:
        return {QLatin1StringView("is not Base64 text"), UserText::Reason("json.at.notBase64Text"),
                UserText::Reason("json.notBase64Text")};
    case Problem::NotValidBase64:
        return {QLatin1StringView("is not valid Base64"), UserText::Reason("json.at.notValidBase64"),
                UserText::Reason("json.notValidBase64")};
    case Problem::KeyNotGuid:
        return {QLatin1StringView("has a key that is not a GUID"), UserText::Reason("json.at.keyNotGuid"),
                UserText::Reason("json.keyNotGuid")};
    case Problem::Missing:
        return {QLatin1StringView("is missing"), UserText::Reason("json.at.missing"), UserText::Reason("json.missing")};
    case Problem::NotBoolean:
        return {QLatin1StringView("is not true or false"), UserText::Reason("json.at.notBoolean"),
                UserText::Reason("json.notBoolean")};
    case Problem::NotNumber:
        return {QLatin1StringView("is not a number"), UserText::Reason("json.at.notNumber"),
                UserText::Reason("json.notNumber")};
    case Problem::NotArray:
        return {QLatin1StringView("is not an array"), UserText::Reason("json.at.notArray"),
                UserText::Reason("json.notArray")};
    case Problem::NotObject:
        return {QLatin1StringView("is not an object"), UserText::Reason("json.at.notObject"),
                UserText::Reason("json.notObject")};
    case Problem::KeyTaken:
        break;
    }
    return {QLatin1StringView("names a key that is already taken"), UserText::Reason("json.at.keyTaken"),
            UserText::Reason("json.keyTaken")};
}

} // namespace

void Fail(const Path* path, Problem problem)
{
    std::vector<const Path*> chain;
    for (auto* p = path; p != nullptr; p = p->Parent) {
        chain.push_back(p);
    }
    QString where;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if ((*it)->Index >= 0) {
            where += QStringLiteral("[%1]").arg((*it)->Index);
        } else {
            if (!where.isEmpty()) {
                where += QLatin1Char('.');
            }
            where += QString::fromUtf8((*it)->Key.data(), static_cast<qsizetype>((*it)->Key.size()));
        }
    }
    const auto what =
        where.isEmpty() ? QStringLiteral("The JSON value") : QStringLiteral("The JSON member \"%1\"").arg(where);
    const ProblemText text = TextOf(problem);
    UserText reason = where.isEmpty() ? text.AtTop : text.AtMember;
    if (!where.isEmpty()) {
        reason.Arguments = {where};
    }
    throw FormatError(FailureKind::ProtocolError, QStringLiteral("%1 %2.").arg(what, text.Words), std::move(reason));
}

} // namespace detail

} // namespace Tollgard::Core::Json
