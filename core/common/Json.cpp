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
        throw FormatError(FailureKind::ProtocolError,
                          QStringLiteral("The JSON text is malformed at byte %1.").arg(error.byte));
    } catch (const Document::exception&) {
        // A number too large for any numeric type, for one.
        throw FormatError(FailureKind::ProtocolError,
                          QStringLiteral("The JSON text holds a value that cannot be read."));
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

void Fail(const Path* path, std::string_view problem)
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
    throw FormatError(
        FailureKind::ProtocolError,
        QStringLiteral("%1 %2.").arg(what, QString::fromUtf8(problem.data(), static_cast<qsizetype>(problem.size()))));
}

} // namespace detail

} // namespace Tollgard::Core::Json
