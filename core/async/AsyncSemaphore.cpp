#include "core/async/AsyncSemaphore.h"


namespace Tollgard::Core::Async {

struct AsyncSemaphore::Waiter {
    enum class Status { Waiting, Granted, Canceled };
    Status status = Status::Waiting;
    detail::ThreadResumer resumer;
};

class AsyncSemaphore::Awaiter {
public:
    Awaiter(AsyncSemaphore& gate, CancellationToken token) : m_gate(gate), m_token(std::move(token)) {}

    bool await_ready()
    {
        if (m_token.IsCancellationRequested()) {
            m_waiter.status = Waiter::Status::Canceled;
            return true;
        }
        std::lock_guard guard(m_gate.m_mutex);
        if (m_gate.TryTakeLocked()) {
            m_waiter.status = Waiter::Status::Granted;
            return true;
        }
        return false;
    }

    bool await_suspend(std::coroutine_handle<> handle)
    {
        {
            std::lock_guard guard(m_gate.m_mutex);
            if (m_gate.TryTakeLocked()) {
                m_waiter.status = Waiter::Status::Granted;
                return false;
            }
            m_waiter.resumer = detail::ThreadResumer(handle);
            m_gate.m_waiters.push_back(&m_waiter);
        }
        // Registered outside the mutex: a token that has already fired runs the
        // callback right here, and the callback takes the mutex itself. The
        // resume it may post runs only after this thread returns to its loop.
        m_registration = m_token.Register([this] {
            std::lock_guard guard(m_gate.m_mutex);
            if (m_waiter.status != Waiter::Status::Waiting) {
                return;
            }
            m_gate.m_waiters.remove(&m_waiter);
            m_waiter.status = Waiter::Status::Canceled;
            m_waiter.resumer.Post();
        });
        return true;
    }

    void await_resume()
    {
        m_registration.Dispose();
        if (m_waiter.status != Waiter::Status::Granted) {
            throw OperationCanceledError();
        }
    }

private:
    AsyncSemaphore& m_gate;
    CancellationToken m_token;
    CancellationRegistration m_registration;
    Waiter m_waiter;
};

AsyncSemaphore::AsyncSemaphore(int slotCount) : m_free(slotCount > 1 ? slotCount : 1) {}

bool AsyncSemaphore::TryTakeLocked()
{
    if (m_free > 0 && m_waiters.empty()) {
        --m_free;
        return true;
    }
    return false;
}

QCoro::Task<> AsyncSemaphore::WaitAsync(CancellationToken token)
{
    Awaiter awaiter(*this, std::move(token));
    detail::AwaitRef<Awaiter> ref{&awaiter};
    co_await ref;
}

void AsyncSemaphore::Release()
{
    std::lock_guard guard(m_mutex);
    if (m_waiters.empty()) {
        ++m_free;
        return;
    }
    Waiter* next = m_waiters.front();
    m_waiters.pop_front();
    next->status = Waiter::Status::Granted;
    next->resumer.Post();
}

int AsyncSemaphore::FreeSlots() const
{
    std::lock_guard guard(m_mutex);
    return m_free;
}

} // namespace Tollgard::Core::Async
