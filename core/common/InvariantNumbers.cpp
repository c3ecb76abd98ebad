#include "core/common/InvariantNumbers.h"

#include <limits>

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

} // namespace Tollgard::Core::InvariantNumbers
