#pragma once

#include "core/common/FailureKind.h"
#include "core/common/UserText.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <utility>

namespace Tollgard::Core {

class Error;

// How far the work got before it failed. The place that met the failure
// knows, and sets it there; a page that words a login or a command apart
// (a refused login, a host without PowerShell) reads the stage, never a
// guess from the kind.
enum class FailureStage : std::int32_t {
    // Reaching the peer: the name, the address, the connection, the TLS or
    // SSH handshake.
    Connect = 0,
    // The host's key or certificate: another than the one confirmed.
    Identity = 1,
    // The credential: refused, gone, or the sign-in not completed.
    Login = 2,
    // The work itself, once connected and signed in (a command, a request, a
    // transfer), or work that reaches no peer at all (reading a file).
    Command = 3,
};

// Why a piece of work failed, as the place that met it knows it: the kind
// (never None: a failure always says why), the library's or the host's own
// words for the log, the same in the application's words by key where core
// has them, and the stage. Core makes it; the pages word it through the one
// mapper (app/framework/Failure.h), which adds what was being done and on
// which host.
struct Failure {
    FailureKind Kind;
    // The library's or the host's own words, in English where they are
    // ours, for the log; shown only as the detail behind the kind's
    // sentence, where the kind leaves the reason open.
    QString Message;
    // A sentence (UserText::Of) or a reason (UserText::Reason) of the
    // application's own, by key; the page words it in the user's language.
    std::optional<UserText> Statement;
    FailureStage Stage = FailureStage::Command;

    explicit Failure(FailureKind kind, QString message = {}, std::optional<UserText> statement = std::nullopt,
                     FailureStage stage = FailureStage::Command)
        : Kind(kind), Message(std::move(message)), Statement(std::move(statement)), Stage(stage)
    {
    }
    // A failure core states in the application's words; the message is the
    // key and its arguments, for the log.
    Failure(FailureKind kind, UserText statement, FailureStage stage = FailureStage::Command)
        : Kind(kind), Message(statement.ForLog()), Statement(std::move(statement)), Stage(stage)
    {
    }

    // What was raised: an Error keeps its kind, message and statement, a
    // cancellation is Cancelled, anything else Failed with its what() text.
    // Under a token, CancellationToken::FailureOf tells a deadline from the
    // caller's cancel.
    static Failure Of(const std::exception_ptr& error, FailureStage stage = FailureStage::Command);
    // An error made here and not raised: its kind, message and statement.
    static Failure Of(const Error& error, FailureStage stage = FailureStage::Command);

    Failure At(FailureStage stage) const&
    {
        Failure copy = *this;
        copy.Stage = stage;
        return copy;
    }

    bool operator==(const Failure&) const = default;
};

} // namespace Tollgard::Core
