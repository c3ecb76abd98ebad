#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>

// Numbers in command output and replies, read the same way on every machine
// whatever the user's locale.

namespace Tollgard::Core {

// Reads a decimal floating-point number written independently of any locale:
// optional surrounding white space, an optional leading sign, digits with at
// most one decimal point, an optional exponent. No group separators, no
// infinity or NaN words; a value too large or too small for a double, or any
// other text, gives nothing.
std::optional<double> ReadInvariantDouble(QStringView text);

// Truncates toward zero; a value that is not finite or lies outside the
// signed 64-bit range gives nothing instead of undefined behaviour.
std::optional<std::int64_t> TruncateToInt64(double value);

} // namespace Tollgard::Core

// Integers: ASCII digits, no group separators, white space (tab to carriage
// return, and space) around them.
namespace Tollgard::Core::InvariantNumbers {

// An optional sign and decimal digits within the type's range.
std::optional<std::int64_t> ParseInt64(QStringView text);
std::optional<std::int32_t> ParseInt32(QStringView text);

// Two's-complement arithmetic that wraps instead of overflowing, for counters
// whose values come from outside.
inline std::int64_t WrapAdd(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
inline std::int64_t WrapSub(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
inline std::int64_t WrapMul(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

} // namespace Tollgard::Core::InvariantNumbers
