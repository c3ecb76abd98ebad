#pragma once

#include "core/monitoring/EndpointPollResult.h"
#include "tests/support/ResultParts.h"

#include <QString>

#include <optional>

namespace Tollgard::Tests {

// A poll's failure as a check or a diagnostic reads it: the parts of its
// Outcome. A poll that succeeded has none: an empty message, the kind None
// and no statement, so a check of a failure that did not happen fails
// instead of reading past the result.
template<typename T>
QString PollMessage(const Core::Monitoring::EndpointPollResult<T>& result)
{
    return FailedMessage(result.Outcome).value_or(QString());
}

template<typename T>
Core::FailureKind PollKind(const Core::Monitoring::EndpointPollResult<T>& result)
{
    return FailedKind(result.Outcome);
}

template<typename T>
std::optional<Core::UserText> PollStatement(const Core::Monitoring::EndpointPollResult<T>& result)
{
    return FailedStatement(result.Outcome);
}

} // namespace Tollgard::Tests
