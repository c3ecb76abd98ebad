#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>

// Integers in command output, read the same way on every machine whatever
// the user's locale: ASCII digits, no group separators, white space (tab to
// carriage return, and space) around them.
namespace Tollgard::Core::InvariantNumbers {

// An optional sign and decimal digits within the type's range.
std::optional<std::int64_t> ParseInt64(QStringView text);
std::optional<std::int32_t> ParseInt32(QStringView text);

// Decimal fractions: ReadInvariantDouble in InvariantNumber.h.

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
