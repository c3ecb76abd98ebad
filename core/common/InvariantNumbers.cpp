#include "core/common/InvariantNumbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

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

bool IsDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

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
    if (!value || *value < std::numeric_limits<std::int32_t>::min()
        || *value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

std::optional<double> ParseDouble(QStringView text)
{
    text = Trim(text);
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(text.size()));
    qsizetype i = 0;
    const auto take = [&] { ascii.push_back(static_cast<char>(text[i++].unicode())); };
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Significant integer digits, to tell overflow from underflow below.
    qsizetype integerDigits = 0;
    bool seenNonZero = false;
    qsizetype mantissaDigits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        seenNonZero = seenNonZero || text[i] != u'0';
        integerDigits += seenNonZero ? 1 : 0;
        ++mantissaDigits;
        take();
    }
    if (i < text.size() && text[i] == u'.') {
        take();
        while (i < text.size() && IsDigit(text[i])) {
            ++mantissaDigits;
            take();
        }
    }
    if (mantissaDigits == 0) {
        return std::nullopt;
    }
    long long exponent = 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        take();
        bool exponentNegative = false;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
            exponentNegative = text[i] == u'-';
            take();
        }
        qsizetype exponentDigits = 0;
        while (i < text.size() && IsDigit(text[i])) {
            if (exponent < 100000000) {
                exponent = exponent * 10 + (text[i].unicode() - u'0');
            }
            ++exponentDigits;
            take();
        }
        if (exponentDigits == 0) {
            return std::nullopt;
        }
        exponent = exponentNegative ? -exponent : exponent;
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error == std::errc::result_out_of_range) {
        value = integerDigits + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc() || end != ascii.data() + ascii.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

} // namespace Tollgard::Core::InvariantNumbers
