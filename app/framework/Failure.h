#pragma once

#include "app/theme/Tone.h"
#include "core/monitoring/EndpointPollResult.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <optional>

namespace Tollgard::App::Framework {

// What became of a request, as a page needs to know it. Services already say
// it in their own results (poll states, probe statuses, mismatch flags); each
// page turns that into an Outcome once and shows it through Failures::Describe,
// never by looking for words in a message.
enum class Outcome : std::int32_t {
    Ok = 0,
    // No answer, refused, or the transport failed.
    Unreachable = 1,
    // The peer did not answer within the time allowed.
    TimedOut = 2,
    // The peer's certificate or host key differs from the one confirmed.
    TrustMismatch = 3,
    // The peer refused the credential.
    AuthFailed = 4,
    // The caller (the page, a newer request) cancelled it: nothing to show.
    Canceled = 5,
    // Anything else: a reply that could not be read, a command that failed,
    // a store that refused.
    Failed = 6,
};

struct Failure {
    Outcome Kind = Outcome::Failed;
    // The service's own text, shown as it is; empty: the outcome's general text.
    QString Message;

    bool operator==(const Failure&) const = default;
};

// What a status line shows.
struct StatusView {
    QString Text;
    Theme::Tone Tone = Theme::Tone::None;

    bool operator==(const StatusView&) const = default;
};

// The one mapper from an outcome to the text and tone a page shows.
namespace Failures {

// Ok and Canceled show nothing; a trust mismatch is a warning; every other
// outcome is a failure in the danger tone, with the service's message or, when
// it gave none, the outcome's general text.
StatusView Describe(const Failure& failure);

// An exception that escaped a page's handler: a cancellation is Canceled, the
// logic layer's errors keep their message, anything else is Failed with its
// what() text.
Failure FromException(const std::exception_ptr& error);

// The text of what was raised, for inside a page's own sentence ("could not
// be saved: {0}"): its message, or the outcome's general text when it has none.
QString MessageOf(const std::exception_ptr& error);

Failure FromConnectivity(Core::Monitoring::ConnectivityState state, const std::optional<QString>& message);

template<typename T>
Failure FromPoll(const Core::Monitoring::EndpointPollResult<T>& result)
{
    return FromConnectivity(result.State, result.ErrorMessage);
}

} // namespace Failures

} // namespace Tollgard::App::Framework
