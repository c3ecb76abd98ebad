#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>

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
