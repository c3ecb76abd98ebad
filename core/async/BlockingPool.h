#pragma once

#include "core/async/CancellationToken.h"
#include "core/async/Resume.h"

#include <QThreadPool>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace Tollgard::Core::Async {

// The pool for blocking network libraries (libssh): many slow connects may wait
// at once, so it is much wider than the global pool and kept apart from it.
QThreadPool& SshThreadPool();

template<typename F>
class BlockingCall {
public:
    using Result = std::invoke_result_t<F&>;

    BlockingCall(QThreadPool& pool, F function, CancellationToken token)
        : m_pool(&pool), m_function(std::move(function)), m_token(std::move(token))
    {
    }

    // The token is observed only before the call starts: a blocking call
    // cannot be interrupted once it runs.
    bool await_ready() const noexcept { return m_token.IsCancellationRequested(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        detail::ThreadResumer resumer(handle);
        m_pool->start([this, resumer] {
            try {
                if constexpr (std::is_void_v<Result>) {
                    m_function();
                    m_value.emplace();
                } else {
                    m_value.emplace(m_function());
                }
            } catch (...) {
                m_error = std::current_exception();
            }
            resumer.Post();
        });
    }

    Result await_resume()
    {
        if (m_error) {
            std::rethrow_exception(m_error);
        }
        if (!m_value) {
            throw OperationCanceledError();
        }
        if constexpr (!std::is_void_v<Result>) {
            return std::move(*m_value);
        }
    }

private:
    using Stored = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;

    QThreadPool* m_pool;
    F m_function;
    CancellationToken m_token;
    std::optional<Stored> m_value;
    std::exception_ptr m_error;
};

// co_await RunBlocking(pool, [&] { return blockingCall(); }, token): runs the
// call on the pool and resumes on the awaiting thread with its result or error.
//
// g++ 12 destroys a lambda (or aggregate) temporary that appears inside a
// co_await expression twice. Harmless for a lambda that captures only
// references or plain values; one that owns something (a shared pointer, a
// string) must be named before the co_await, which is enforced here.
template<typename F>
BlockingCall<std::decay_t<F>> RunBlocking(QThreadPool& pool, F&& function, CancellationToken token)
{
    static_assert(std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::decay_t<F>>,
                  "name a lambda that owns its captures before co_await RunBlocking(...)");
    return BlockingCall<std::decay_t<F>>(pool, std::forward<F>(function), std::move(token));
}

} // namespace Tollgard::Core::Async
