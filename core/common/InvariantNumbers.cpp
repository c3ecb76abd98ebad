#include "core/common/InvariantNumbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace Tollgard::Core {

std::optional<double> ReadInvariantDouble(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    // from_chars would also take "inf", "nan" or a second sign; only plain
    // digits, points and an exponent may reach it.
    if (text.isEmpty() || !(text.front().isDigit() || text.front() == u'.')) {
        return std::nullopt;
    }
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'0' && u <= u'9') || u == u'.' || u == u'e' || u == u'E' || u == u'+' || u == u'-';
        if (!allowed) {
            return std::nullopt;
        }
        ascii.push_back(static_cast<char>(u));
    }
    double value = 0;
    const char* end = ascii.data() + ascii.size();
    const auto [ptr, ec] = std::from_chars(ascii.data(), end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<std::int64_t> TruncateToInt64(double value)
{
    // 2^63 is exact as a double; every double below it and at or above -2^63
    // truncates to a representable integer.
    constexpr double Limit = 9223372036854775808.0;
    if (!std::isfinite(value) || value >= Limit || value < -Limit) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

} // namespace Tollgard::Core

namespace Tollgard::Core::InvariantNumbers {

namespace {

bool IsWhite(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

QStringView Trim(QStringView text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && IsWhite(text[b])) {
        ++b;
    }
    while (e > b && IsWhite(text[e - 1])) {
        --e;
    }
    return text.sliced(b, e - b);
}

bool IsDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

} // namespace

std::optional<std::int64_t> ParseInt64(QStringView text)
{
    text = Trim(text);
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        text = text.sliced(1);
    }
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // Accumulate as a negative number: its range is one larger.
    std::int64_t value = 0;
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    for (const QChar c : text) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        const int digit = c.unicode() - u'0';
        if (value < (min + digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == min) {
            return std::nullopt;
        }
        value = -value;
    }
    return value;
}

std::optional<std::int32_t> ParseInt32(QStringView text)
{
    const auto value = ParseInt64(text);
    if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

} // namespace Tollgard::Core::InvariantNumbers
