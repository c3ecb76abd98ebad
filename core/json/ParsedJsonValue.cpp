#include "core/json/ParsedJsonValue.h"

#include "core/common/Errors.h"
#include "core/json/JsonContractReader.h"

namespace Tollgard::Core::Json {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

void AppendUnicodeEscape(QString& out, char16_t unit)
{
    out += QLatin1String("\\u");
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += QLatin1Char(HexDigits[(unit >> shift) & 0xF]);
    }
}

bool AppendShortEscape(QString& out, char16_t unit)
{
    switch (unit) {
    case u'\\':
        out += QLatin1String("\\\\");
        return true;
    case u'\n':
        out += QLatin1String("\\n");
        return true;
    case u'\r':
        out += QLatin1String("\\r");
        return true;
    case u'\t':
        out += QLatin1String("\\t");
        return true;
    case u'\b':
        out += QLatin1String("\\b");
        return true;
    case u'\f':
        out += QLatin1String("\\f");
        return true;
    default:
        return false;
    }
}

// The conservative escaping of the indented writer: only printable ASCII that
// is not HTML-sensitive stays as it is, so the text is safe to embed anywhere.
void AppendConservativeString(QString& out, const std::string& utf8)
{
    out += QLatin1Char('"');
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        if (AppendShortEscape(out, unit)) {
            continue;
        }
        const bool htmlSensitive = unit == u'"' || unit == u'&' || unit == u'\'' || unit == u'+' || unit == u'<' ||
                                   unit == u'>' || unit == u'`';
        if (unit < 0x20 || unit > 0x7E || htmlSensitive) {
            AppendUnicodeEscape(out, unit);
        } else {
            out += ch;
        }
    }
    out += QLatin1Char('"');
}

// Minimal escaping for the compact form: the text stays readable.
void AppendPlainString(std::string& out, const std::string& utf8)
{
    out += '"';
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += HexDigits[byte >> 4];
                out += HexDigits[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

[[noreturn]] void ThrowUndefined()
{
    // A caller's fault, never shown: only a value that was read is written.
    throw InvalidOperationError(FailureKind::Failed, QStringLiteral("An undefined JSON value cannot be written."));
}

void AppendCompact(std::string& out, const ParsedJsonValue& value)
{
    switch (value.Kind) {
    case JsonKind::Undefined:
        ThrowUndefined();
    case JsonKind::Null:
        out += "null";
        return;
    case JsonKind::True:
        out += "true";
        return;
    case JsonKind::False:
        out += "false";
        return;
    case JsonKind::Number:
        out += value.Text;
        return;
    case JsonKind::String:
        AppendPlainString(out, value.Text);
        return;
    case JsonKind::Object:
    case JsonKind::Array:
        break;
    }
    const bool object = value.Kind == JsonKind::Object;
    out += object ? '{' : '[';
    for (std::size_t i = 0; i < value.Items.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        if (object) {
            AppendPlainString(out, value.Keys.at(i));
            out += ':';
        }
        AppendCompact(out, value.Items[i]);
    }
    out += object ? '}' : ']';
}

void AppendIndented(QString& out, const ParsedJsonValue& value, int depth)
{
    switch (value.Kind) {
    case JsonKind::Undefined:
        ThrowUndefined();
    case JsonKind::Null:
        out += QLatin1String("null");
        return;
    case JsonKind::True:
        out += QLatin1String("true");
        return;
    case JsonKind::False:
        out += QLatin1String("false");
        return;
    case JsonKind::Number:
        out += QString::fromUtf8(value.Text.data(), static_cast<qsizetype>(value.Text.size()));
        return;
    case JsonKind::String:
        AppendConservativeString(out, value.Text);
        return;
    case JsonKind::Object:
    case JsonKind::Array:
        break;
    }
    const bool object = value.Kind == JsonKind::Object;
    out += QLatin1Char(object ? '{' : '[');
    if (value.Items.empty()) {
        out += QLatin1Char(object ? '}' : ']');
        return;
    }
    for (std::size_t i = 0; i < value.Items.size(); ++i) {
        if (i > 0) {
            out += QLatin1Char(',');
        }
        out += QLatin1Char('\n');
        out += QString(2 * (depth + 1), QLatin1Char(' '));
        if (object) {
            AppendConservativeString(out, value.Keys.at(i));
            out += QLatin1String(": ");
        }
        AppendIndented(out, value.Items[i], depth + 1);
    }
    out += QLatin1Char('\n');
    out += QString(2 * depth, QLatin1Char(' '));
    out += QLatin1Char(object ? '}' : ']');
}

} // namespace

ParsedJsonValue ParseJsonValue(QByteArrayView json)
{
    ParsedJsonValue value;
    Wire::ContractReader reader(&value, &Wire::Slot<ParsedJsonValue>::Ops);
    reader.Run(json);
    return value;
}

QString CompactJsonText(const ParsedJsonValue& value)
{
    std::string out;
    AppendCompact(out, value);
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

QString PrettyPrintJson(const ParsedJsonValue& value)
{
    QString out;
    AppendIndented(out, value, 0);
    return out;
}

} // namespace Tollgard::Core::Json
