#pragma once

#include <QMetaObject>
#include <QObject>

#include <coroutine>

namespace Tollgard::Core::Async::detail {

// Resumes a suspended coroutine on the thread that suspended it, through that
// thread's event loop. Made inside await_suspend; Post may be called once, from
// any thread. The suspending thread must run a Qt event loop (the UI thread, or
// QCoro::waitFor in tests).
class ThreadResumer {
public:
    ThreadResumer() = default;
    explicit ThreadResumer(std::coroutine_handle<> handle) : m_context(new QObject()), m_handle(handle) {}

    void Post() const
    {
        QObject* context = m_context;
        std::coroutine_handle<> handle = m_handle;
        QMetaObject::invokeMethod(
            context,
            [context, handle] {
                context->deleteLater();
                handle.resume();
            },
            Qt::QueuedConnection);
    }

private:
    QObject* m_context = nullptr;
    std::coroutine_handle<> m_handle;
};

} // namespace Tollgard::Core::Async::detail

namespace Tollgard::Core::Async::detail {

// g++ 12 copies an lvalue awaiter handed to co_await inside a QCoro task. Our
// awaiters are neither copyable nor movable (callbacks hold their address), so
// they are awaited through this pointer wrapper: co_await AwaitRef{&awaiter}.
template<typename T>
struct AwaitRef {
    T* awaiter;
    bool await_ready() { return awaiter->await_ready(); }
    auto await_suspend(std::coroutine_handle<> handle) { return awaiter->await_suspend(handle); }
    decltype(auto) await_resume() { return awaiter->await_resume(); }
};

} // namespace Tollgard::Core::Async::detail
