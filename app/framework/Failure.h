#pragma once

#include "app/theme/Tone.h"
#include "core/common/Failure.h"
#include "core/common/FailureKind.h"
#include "core/common/UserText.h"
#include "core/monitoring/EndpointPollResult.h"

#include <QString>
#include <QVariantList>

#include <cstddef>
#include <exception>
#include <optional>
#include <utility>

namespace Tollgard::App::Framework {

// What became of a request, as the place that met the error knew it. Pages
// take it from the service's result (its Kind) and show it through
// Failures::Describe, never by looking for words in a message.
using Outcome = Core::FailureKind;

// A failure as a page shows it: what core reported (kind, message for the
// log, statement, stage) and what the page knows around it.
struct Failure : Core::Failure {
    // What was being done, a sentence part from the string tables ("The
    // whois lookup"); empty: the reason stands alone.
    QString Action;
    // The host it concerns, as the user wrote it; empty: the sentence names
    // none.
    QString Host;
    // What the user can do about it, where the page knows (a sentence of the
    // string tables, by key): it follows the rest of the sentence.
    std::optional<Core::UserText> Advice;

    // The kind None is no failure: Describe shows nothing for it. The
    // message is shown only as a detail behind the kind's sentence, and only
    // where the kind leaves the reason open; for InvalidInput the statement
    // is the page's own sentence. A statement (by key, the page's own from
    // Failures::Stated or one a service stated) is shown whole, in place of
    // the kind's, in the user's language; a reason (UserText::Reason) in
    // place of the message instead, behind the kind's sentence.
    Failure(Outcome kind, QString message = {}, QString action = {}, QString host = {},
            std::optional<Core::UserText> statement = std::nullopt, std::optional<Core::UserText> advice = std::nullopt)
        : Core::Failure(kind, std::move(message), std::move(statement)), Action(std::move(action)),
          Host(std::move(host)), Advice(std::move(advice))
    {
    }
    // What a service reported, done `action` on `host`.
    Failure(Core::Failure cause, QString action = {}, QString host = {})
        : Core::Failure(std::move(cause)), Action(std::move(action)), Host(std::move(host))
    {
    }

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

// None and Cancelled show nothing; a changed identity is a warning; every
// other kind is a failure in the danger tone. The sentence is built from the
// kind, the action and the host in the user's language.
StatusView Describe(const Failure& failure);

// The sentence alone, for a line that is not a status line (a result row, a
// card); empty for None and Cancelled.
QString Sentence(const Failure& failure);

// What the user entered cannot be used: a sentence of the string tables, by
// key (the page's own, or the one a rule of core states), in the danger
// tone. Never a text, so nothing but a sentence of the tables can stand
// there.
Failure Invalid(Core::UserText statement);

template<std::size_t N>
Failure Invalid(const char (&key)[N], QVariantList arguments = {})
{
    return Invalid(Core::UserText::Of(key, std::move(arguments)));
}

// A failure the page states in its own words, with no service reason behind
// it (a synchronisation that failed earlier, a rejected file): a key of the
// string tables and its arguments, never a text, so no service's words can
// stand in for the sentence.
template<std::size_t N>
Failure Stated(const char (&key)[N], QVariantList arguments = {})
{
    return {Outcome::Failed, {}, {}, {}, Core::UserText::Of(key, std::move(arguments))};
}

// The user declined to trust a host: one outcome, one text, wherever it
// was asked.
Failure Declined();

// An exception that escaped a page's handler: a cancellation is Cancelled,
// the logic layer's errors keep their kind and message (as the detail),
// anything else is Failed with its what() text.
Failure FromException(const std::exception_ptr& error);

// What was raised while doing `action` (on `host`).
Failure During(const std::exception_ptr& error, const QString& action, const QString& host = {});

// The text of what was raised, as Describe shows it.
QString MessageOf(const std::exception_ptr& error);

// A failure the page met itself (a file it could not read, a client that
// would not start): its kind, never None, and the library's message.
Failure FromKind(Outcome kind, const std::optional<QString>& message, const QString& action = {},
                 const QString& host = {});
// The same with a reason or a whole sentence of the page's, by key, beside
// the message.
Failure FromKind(Outcome kind, const std::optional<QString>& message, std::optional<Core::UserText> statement,
                 const QString& action = {}, const QString& host = {});

// What a poll met, done `action` on `host`; None for a poll that succeeded.
template<typename T>
Failure FromPoll(const Core::Monitoring::EndpointPollResult<T>& result, const QString& action = {},
                 const QString& host = {})
{
    if (result.Outcome) {
        return {Outcome::None, {}, {}, {}};
    }
    return {result.Outcome.error(), action, host};
}

} // namespace Failures

} // namespace Tollgard::App::Framework
