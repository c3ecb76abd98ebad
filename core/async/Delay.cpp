#include "core/async/Delay.h"
#include "core/async/Resume.h"

#include <QMetaObject>
#include <QTimer>

#include <atomic>
#include <memory>

namespace Tollgard::Core::Async {
namespace {

class DelayAwaiter {
public:
    DelayAwaiter(std::chrono::milliseconds delay, CancellationToken token) : m_delay(delay), m_token(std::move(token))
    {
    }

    bool await_ready() const noexcept { return m_token.IsCancellationRequested(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_handle = handle;
        m_context = new QObject();
        // A handed-over cancel may finish the wait, and its owner free it, in
        // the same turn of the event loop in which the timer is due, before
        // the context's deferred delete has stopped the timer: the timer
        // reads only the shared flag then, as the hand-over does.
        QTimer::singleShot(m_delay, m_context, [this, finished = m_finished] {
            if (!finished->load()) {
                Finish(false);
            }
        });
        m_registration = m_token.Register([this] {
            // Runs on the cancelling thread: hand over to the waiting thread.
            // Finish disposes this registration before the context goes away,
            // which waits for this callback, so the context is alive here.
            // The handed-over call may run after the timer finished and the
            // awaiter is gone: it reads only the shared flag then.
            if (!m_done.load()) {
                QMetaObject::invokeMethod(
                    m_context,
                    [this, finished = m_finished] {
                        if (!finished->load()) {
                            Finish(true);
                        }
                    },
                    Qt::QueuedConnection);
            }
        });
    }

    DelayAwaiter(const DelayAwaiter&) = delete;
    DelayAwaiter& operator=(const DelayAwaiter&) = delete;

    // A wait destroyed before it finished (its task dropped while it waited):
    // neither the timer nor a handed-over cancel may reach it afterwards.
    ~DelayAwaiter()
    {
        if (m_context && !m_done.exchange(true)) {
            m_finished->store(true);
            m_registration.Dispose();
            m_context->deleteLater();
        }
    }

    void await_resume()
    {
        if (m_canceled || (!m_handle && m_token.IsCancellationRequested())) {
            throw OperationCanceledError();
        }
    }

private:
    void Finish(bool canceled)
    {
        if (m_done.exchange(true)) {
            return;
        }
        m_finished->store(true);
        m_canceled = canceled;
        m_registration.Dispose();
        m_context->deleteLater();
        m_handle.resume();
    }

    std::chrono::milliseconds m_delay;
    CancellationToken m_token;
    CancellationRegistration m_registration;
    QObject* m_context = nullptr;
    std::coroutine_handle<> m_handle;
    std::atomic<bool> m_done{false};
    // Outlives the awaiter in a cancel handed over while the timer finished.
    std::shared_ptr<std::atomic<bool>> m_finished = std::make_shared<std::atomic<bool>>(false);
    bool m_canceled = false;
};

} // namespace

QCoro::Task<> Delay(std::chrono::milliseconds delay, CancellationToken token)
{
    DelayAwaiter awaiter(delay, std::move(token));
    co_await detail::AwaitRef<DelayAwaiter>{&awaiter};
}

} // namespace Tollgard::Core::Async
