#pragma once

#include "core/common/Failure.h"

#include <tl/expected.hpp>

#include <QtGlobal>

#include <utility>

namespace Tollgard::Core {

// A value that work that can fail returns, or the failure: the one result
// type of the house. A caller that cannot use the failure passes it up
// unchanged (`return Fail(result.error())`), never field by field.
// Result<> is work that returns nothing but can fail.
template<typename T = void>
using Result = tl::expected<T, Failure>;

// tl::expected 1.0 compares expected<void> with its value overload, which
// does not compile; this one, not a template, is chosen first.
inline bool operator==(const Result<>& left, const Result<>& right)
{
    if (left.has_value() || right.has_value()) {
        return left.has_value() == right.has_value();
    }
    return left.error() == right.error();
}

// The failure side of a Result; its kind says why, so it is never None.
inline tl::unexpected<Failure> Fail(Failure failure)
{
    Q_ASSERT(failure.Kind != FailureKind::None);
    return tl::unexpected<Failure>(std::move(failure));
}

} // namespace Tollgard::Core
