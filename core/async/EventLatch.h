#pragma once

#include "core/async/CancellationToken.h"
#include "core/async/Resume.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <optional>

namespace Tollgard::Core::Async {

// Waits for the first of several events on one thread: signal handlers call
// Fire(code), the waiting coroutine gets the first code. The waiter resumes
// from the event loop, never inside the caller of Fire, so it may destroy the
// object whose signal fired. Fire and WaitAsync belong to the latch's thread;
// only the token may fire elsewhere.
class EventLatch {
public:
    // The code WaitAsync returns when the token fired first.
    static constexpr int Canceled = -1;

    EventLatch() = default;
    EventLatch(const EventLatch&) = delete;
    EventLatch& operator=(const EventLatch&) = delete;

    // A context object for connections that call Fire: they end with the latch.
    QObject* Context() { return &m_context; }

    void Fire(int code)
    {
        if (m_code) {
            return;
        }
        m_code = code;
        if (m_waiter) {
            QMetaObject::invokeMethod(
                &m_context, [handle = std::exchange(m_waiter, {})] { handle.resume(); }, Qt::QueuedConnection);
        }
    }

    bool IsFired() const { return m_code.has_value(); }

    // The first code fired, or Canceled when the token fired before any.
    QCoro::Task<int> WaitAsync(CancellationToken token)
    {
        auto registration = token.Register([this] {
            // Runs on the cancelling thread: hand over to the latch's thread.
            QMetaObject::invokeMethod(
                &m_context, [this] { Fire(Canceled); }, Qt::QueuedConnection);
        });
        co_return co_await Awaiter{this};
    }

private:
    struct Awaiter {
        EventLatch* latch;
        bool await_ready() const noexcept { return latch->m_code.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { latch->m_waiter = handle; }
        int await_resume() const noexcept { return *latch->m_code; }
    };

    QObject m_context;
    std::optional<int> m_code;
    std::coroutine_handle<> m_waiter;
};

} // namespace Tollgard::Core::Async
