#pragma once

#include "core/async/CancellationToken.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace Tollgard::App::Framework {

class DialogService;

// The one question every page asks before it trusts a certificate or a host
// key: first use, or a change from the fingerprint confirmed before (both
// shown, old first).
struct TrustQuestion {
    // The fingerprint confirmed before, if any.
    std::optional<QString> Stored;
    // The fingerprint the peer presents now.
    QString Presented;

    // A stored fingerprint equal to the presented one needs no question.
    bool NeedsAsking() const { return !Stored || *Stored != Presented; }
    bool IsChange() const { return Stored && *Stored != Presented; }
};

enum class TrustAnswer : std::int32_t {
    // Not trusted: nothing may be sent to the peer and nothing kept.
    Decline = 0,
    // Trusted: the presented fingerprint is the one to keep (already equal
    // to the stored one when no question was needed).
    Trust = 1,
};

// Asks through the window's dialog service, with one set of texts. Answers
// Trust at once when the stored fingerprint is the presented one.
class TrustPrompt {
public:
    explicit TrustPrompt(DialogService& dialogs) : m_dialogs(dialogs) {}

    // The token withdraws an open question (the page closed): the answer is
    // then Decline.
    QCoro::Task<TrustAnswer> AskAsync(TrustQuestion question, Core::Async::CancellationToken token);

private:
    DialogService& m_dialogs;
};

} // namespace Tollgard::App::Framework
