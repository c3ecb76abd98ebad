#include "core/async/AsyncLock.h"

#include <algorithm>

namespace Tollgard::Core::Async {

struct AsyncSemaphore::Waiter {
    enum class Status { Waiting, Granted, Canceled };
    Status status = Status::Waiting;
    detail::ThreadResumer resumer;
};

class AsyncSemaphore::Awaiter {
public:
    Awaiter(AsyncSemaphore& lock, CancellationToken token) : m_lock(lock), m_token(std::move(token)) {}

    bool await_ready()
    {
        if (m_token.IsCancellationRequested()) {
            m_waiter.status = Waiter::Status::Canceled;
            return true;
        }
        std::lock_guard guard(m_lock.m_mutex);
        if (m_lock.m_free > 0 && m_lock.m_waiters.empty()) {
            --m_lock.m_free;
            m_waiter.status = Waiter::Status::Granted;
            return true;
        }
        return false;
    }

    bool await_suspend(std::coroutine_handle<> handle)
    {
        {
            std::lock_guard guard(m_lock.m_mutex);
            if (m_lock.m_free > 0 && m_lock.m_waiters.empty()) {
                --m_lock.m_free;
                m_waiter.status = Waiter::Status::Granted;
                return false;
            }
            m_waiter.resumer = detail::ThreadResumer(handle);
            m_lock.m_waiters.push_back(&m_waiter);
        }
        // Registered outside the mutex: a token that has already fired runs the
        // callback right here, and the callback takes the mutex itself. The
        // resume it may post runs only after this thread returns to its loop.
        m_registration = m_token.Register([this] {
            std::lock_guard guard(m_lock.m_mutex);
            if (m_waiter.status != Waiter::Status::Waiting) {
                return;
            }
            m_lock.m_waiters.remove(&m_waiter);
            m_waiter.status = Waiter::Status::Canceled;
            m_waiter.resumer.Post();
        });
        return true;
    }

    Releaser await_resume()
    {
        m_registration.Dispose();
        if (m_waiter.status != Waiter::Status::Granted) {
            throw OperationCanceledError();
        }
        return Releaser(&m_lock);
    }

private:
    AsyncSemaphore& m_lock;
    CancellationToken m_token;
    CancellationRegistration m_registration;
    Waiter m_waiter;
};

AsyncSemaphore::AsyncSemaphore(int count) : m_free(std::max(count, 1)) {}

QCoro::Task<AsyncSemaphore::Releaser> AsyncSemaphore::AcquireAsync(CancellationToken token)
{
    Awaiter awaiter(*this, std::move(token));
    co_return co_await detail::AwaitRef<Awaiter>{&awaiter};
}

int AsyncSemaphore::FreeSlots() const
{
    std::lock_guard guard(m_mutex);
    return m_free;
}

qsizetype AsyncSemaphore::Waiting() const
{
    std::lock_guard guard(m_mutex);
    return static_cast<qsizetype>(m_waiters.size());
}

void AsyncSemaphore::Release()
{
    std::lock_guard guard(m_mutex);
    if (m_waiters.empty()) {
        ++m_free;
        return;
    }
    // The slot passes straight to the first waiter, so nobody arriving later
    // can overtake it between the release and the waiter's resumption.
    Waiter* next = m_waiters.front();
    m_waiters.pop_front();
    next->status = Waiter::Status::Granted;
    next->resumer.Post();
}

} // namespace Tollgard::Core::Async
