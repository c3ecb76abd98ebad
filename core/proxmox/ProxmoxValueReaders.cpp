#include "core/proxmox/ProxmoxValueReaders.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>
#include <string_view>

namespace Tollgard::Core::Proxmox {

namespace {

template<class Char>
bool IsNumberWhiteSpace(Char c)
{
    // The white space that number parsing skips: tab to carriage return, space.
    return c == Char(' ') || (c >= Char('\t') && c <= Char('\r'));
}

template<class Char>
void TrimNumberWhiteSpace(const Char*& begin, const Char*& end)
{
    while (begin != end && IsNumberWhiteSpace(*begin)) {
        ++begin;
    }
    while (end != begin && IsNumberWhiteSpace(*(end - 1))) {
        --end;
    }
}

template<class Char>
bool IsDigit(Char c)
{
    return c >= Char('0') && c <= Char('9');
}

// Sign and decimal digits, nothing else, within the 32-bit range.
template<class Char>
std::optional<int32_t> ParseInt32Digits(const Char* begin, const Char* end)
{
    bool negative = false;
    if (begin != end && (*begin == Char('+') || *begin == Char('-'))) {
        negative = *begin == Char('-');
        ++begin;
    }
    if (begin == end) {
        return std::nullopt;
    }
    const int64_t limit =
        negative ? -int64_t{std::numeric_limits<int32_t>::min()} : std::numeric_limits<int32_t>::max();
    int64_t magnitude = 0;
    for (; begin != end; ++begin) {
        if (!IsDigit(*begin)) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + (*begin - Char('0'));
        if (magnitude > limit) {
            return std::nullopt;
        }
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

// [sign] (digits [. digits] | . digits) [(e|E) [sign] digits]
bool IsDecimalNumber(std::string_view text)
{
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
        }
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        if (digits() == 0) {
            return false;
        }
    }
    return i == text.size();
}

// A decimal number in the C locale whatever the process locale is; too large
// gives an infinity, too small zero.
std::optional<double> ParseDecimal(std::string_view text)
{
    if (!IsDecimalNumber(text)) {
        return std::nullopt;
    }
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string terminated(text);
    return strtod_l(terminated.c_str(), nullptr, cLocale);
}

bool IsWrittenAsWholeNumber(const std::string& text) { return text.find_first_of(".eE") == std::string::npos; }

std::optional<int32_t> WholeNumberInt32(const ParsedJsonValue& value)
{
    if (!IsWrittenAsWholeNumber(value.Text)) {
        return std::nullopt;
    }
    return ParseInt32Digits(value.Text.data(), value.Text.data() + value.Text.size());
}

int32_t RoundHalfEvenSaturated(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    double rounded = std::floor(value);
    const double fraction = value - rounded;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0)) {
        rounded += 1.0;
    }
    if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(rounded);
}

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

std::optional<int32_t> ParseInt32Text(QStringView text)
{
    const char16_t* begin = text.utf16();
    const char16_t* end = begin + text.size();
    TrimNumberWhiteSpace(begin, end);
    return ParseInt32Digits(begin, end);
}

std::optional<int32_t> ExtractOptionalInt(const ParsedJsonValue& value)
{
    switch (value.Kind) {
    case JsonKind::String: {
        const char* begin = value.Text.data();
        const char* end = begin + value.Text.size();
        TrimNumberWhiteSpace(begin, end);
        return ParseInt32Digits(begin, end);
    }
    case JsonKind::Number: {
        if (const auto whole = WholeNumberInt32(value)) {
            return whole;
        }
        const auto number = ParseDecimal(value.Text);
        if (!number) {
            return std::nullopt;
        }
        return RoundHalfEvenSaturated(*number);
    }
    default:
        return std::nullopt;
    }
}

std::optional<bool> ExtractOptionalBool(const ParsedJsonValue& value)
{
    switch (value.Kind) {
    case JsonKind::True:
        return true;
    case JsonKind::False:
        return false;
    case JsonKind::Number:
        if (const auto whole = WholeNumberInt32(value)) {
            return *whole != 0;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<QString> FormatJsonScalar(const ParsedJsonValue& value)
{
    switch (value.Kind) {
    case JsonKind::Undefined:
    case JsonKind::Null:
        return std::nullopt;
    case JsonKind::String:
    case JsonKind::Number:
        return Utf8(value.Text);
    default:
        return CompactJsonText(value);
    }
}

std::optional<double> ParseLoad(const QList<ParsedJsonValue>& list, int32_t index)
{
    if (index < 0 || index >= list.size()) {
        return std::nullopt;
    }
    const ParsedJsonValue& entry = list.at(index);
    std::string_view text = entry.Text;
    if (entry.Kind == JsonKind::String) {
        const char* begin = text.data();
        const char* end = begin + text.size();
        TrimNumberWhiteSpace(begin, end);
        text = std::string_view(begin, static_cast<std::size_t>(end - begin));
    } else if (entry.Kind != JsonKind::Number) {
        return std::nullopt;
    }
    const auto number = ParseDecimal(text);
    if (!number || !std::isfinite(*number)) {
        return std::nullopt;
    }
    return number;
}

std::optional<int32_t> ReadConsolePort(const ParsedJsonValue& value)
{
    switch (value.Kind) {
    case JsonKind::String:
        return ExtractOptionalInt(value);
    case JsonKind::Number:
        return WholeNumberInt32(value);
    default:
        return std::nullopt;
    }
}

} // namespace Tollgard::Core::Proxmox
