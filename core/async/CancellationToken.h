#pragma once

#include "core/common/Errors.h"
#include "core/common/Failure.h"

#include <chrono>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>

namespace Tollgard::Core::Async {

// Raised out of an awaited operation when its cancellation token fires.
class OperationCanceledError : public Error {
public:
    OperationCanceledError() : Error(FailureKind::Cancelled, QStringLiteral("The operation was canceled.")) {}
    explicit OperationCanceledError(const QString& message) : Error(FailureKind::Cancelled, message) {}
};

namespace detail {
class CancelState;
}

// Keeps a callback registered with a token; unregisters on destruction. If the
// callback is running on another thread at that moment, destruction waits for
// it to finish, so whatever the callback touches may be freed right after.
class CancellationRegistration {
public:
    CancellationRegistration() = default;
    CancellationRegistration(std::weak_ptr<detail::CancelState> state, quint64 id);
    CancellationRegistration(CancellationRegistration&& other) noexcept;
    CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;
    CancellationRegistration(const CancellationRegistration&) = delete;
    CancellationRegistration& operator=(const CancellationRegistration&) = delete;
    ~CancellationRegistration();

    void Dispose();

private:
    std::weak_ptr<detail::CancelState> m_state;
    quint64 m_id = 0;
};

// The observing side of a cancellation, handed out by a source. Tokens are
// cheap to copy and safe to use from any thread.
class CancellationToken {
public:
    // The one way to say "no cancellation": a token that never fires. There
    // is no default token, so a caller that forgets the one it was given
    // (writing `{}`) does not compile.
    static CancellationToken None() { return {}; }

    bool CanBeCanceled() const noexcept { return m_state != nullptr; }
    bool IsCancellationRequested() const noexcept;
    void ThrowIfCancellationRequested() const;
    // Whether the failure is this token's own cancellation: a cancellation
    // error while the token has fired. The one rule of the system: such a
    // failure propagates as it is, where a time-out (a linked source's
    // deadline, the token not fired) becomes a failed result.
    bool IsCancellationOf(const std::exception_ptr& failure) const;
    // The kind of a failure met under this token: a cancellation that is not
    // this token's own is a deadline that passed (TimedOut), never Cancelled.
    FailureKind KindOf(const std::exception_ptr& failure) const;
    // What was raised under this token, as a failure met at `stage`, its
    // kind as KindOf tells it.
    Failure FailureOf(const std::exception_ptr& failure, FailureStage stage) const;

    // Runs the callback once when the token fires, on the thread that cancels
    // (a timer thread for deadlines). Already fired: runs it now, on this thread.
    [[nodiscard]] CancellationRegistration Register(std::function<void()> callback) const;

private:
    friend class CancellationTokenSource;
    CancellationToken() = default;
    explicit CancellationToken(std::shared_ptr<detail::CancelState> state) : m_state(std::move(state)) {}

    std::shared_ptr<detail::CancelState> m_state;
};

// The cancelling side. Destroying a source detaches it from the tokens it was
// linked to and drops its pending deadline; tokens already handed out stay valid.
class CancellationTokenSource {
public:
    CancellationTokenSource();
    explicit CancellationTokenSource(std::chrono::milliseconds cancelAfter);
    ~CancellationTokenSource();
    CancellationTokenSource(CancellationTokenSource&&) noexcept;
    CancellationTokenSource& operator=(CancellationTokenSource&&) noexcept;
    CancellationTokenSource(const CancellationTokenSource&) = delete;
    CancellationTokenSource& operator=(const CancellationTokenSource&) = delete;

    // A source that also fires when any of the given tokens fires.
    static CancellationTokenSource CreateLinked(std::initializer_list<CancellationToken> tokens);

    CancellationToken Token() const;
    bool IsCancellationRequested() const noexcept;
    void Cancel();
    // Fires after the delay unless fired before; a later call replaces the deadline.
    void CancelAfter(std::chrono::milliseconds delay);

private:
    std::shared_ptr<detail::CancelState> m_state;
    std::vector<CancellationRegistration> m_links;
};

} // namespace Tollgard::Core::Async
