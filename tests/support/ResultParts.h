#pragma once

#include "core/common/Result.h"

#include <QString>

#include <optional>
#include <string>

namespace Tollgard::Tests {

// The parts of a result's failure, or none for a success, so that one
// expectation covers both ("failed with this kind", "did not fail").

template<typename T>
Core::FailureKind FailedKind(const Core::Result<T>& result)
{
    return result ? Core::FailureKind::None : result.error().Kind;
}

template<typename T>
std::optional<QString> FailedMessage(const Core::Result<T>& result)
{
    return result ? std::nullopt : std::optional<QString>(result.error().Message);
}

template<typename T>
std::optional<Core::UserText> FailedStatement(const Core::Result<T>& result)
{
    return result ? std::nullopt : result.error().Statement;
}

template<typename T>
std::optional<Core::FailureStage> FailedStage(const Core::Result<T>& result)
{
    return result ? std::nullopt : std::optional<Core::FailureStage>(result.error().Stage);
}

// The value, or none for a failure.
template<typename T>
std::optional<T> ValueOf(const Core::Result<T>& result)
{
    return result ? std::optional<T>(*result) : std::nullopt;
}

// Why it failed, for a test's output; empty for a success.
template<typename T>
std::string WhyFailed(const Core::Result<T>& result)
{
    return result ? std::string() : result.error().Message.toStdString();
}

} // namespace Tollgard::Tests
