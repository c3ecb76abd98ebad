#pragma once

#include "core/common/FailureKind.h"
#include "core/common/UserText.h"
#include "core/monitoring/EndpointPollResult.h"

#include <QString>

#include <optional>

namespace Tollgard::Tests {

// A poll's failure as a check or a diagnostic reads it. A poll that
// succeeded has none: an empty message, the kind None and no statement, so
// a check of a failure that did not happen fails instead of reading past
// the result.
template<typename T>
QString PollMessage(const Core::Monitoring::EndpointPollResult<T>& result)
{
    return result.Outcome ? QString() : result.Outcome.error().Message;
}

template<typename T>
Core::FailureKind PollKind(const Core::Monitoring::EndpointPollResult<T>& result)
{
    return result.Outcome ? Core::FailureKind::None : result.Outcome.error().Kind;
}

template<typename T>
std::optional<Core::UserText> PollStatement(const Core::Monitoring::EndpointPollResult<T>& result)
{
    return result.Outcome ? std::nullopt : result.Outcome.error().Statement;
}

} // namespace Tollgard::Tests
