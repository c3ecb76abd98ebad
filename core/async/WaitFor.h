#pragma once

#include <qcoro/qcorotask.h>

#include <QEventLoop>

#include <exception>
#include <optional>
#include <type_traits>
#include <variant>

namespace Tollgard::Core::Async {

namespace detail {
template<typename T>
using WaitForValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template<typename T>
QCoro::Task<> DriveToEnd(QCoro::Task<T>& task, std::optional<WaitForValue<T>>& value, std::exception_ptr& error,
                         bool& done, QEventLoop& loop)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            value.emplace();
        } else {
            value.emplace(co_await std::move(task));
        }
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
} // namespace detail

// Runs a nested event loop until the task ends and returns its result or
// raises its error. (QCoro's own waitFor loses errors and then never returns,
// and needs default-constructible results.) For tests, benchmarks and the
// few places that must block, never on a path the UI waits for.
template<typename T>
T WaitFor(QCoro::Task<T>&& task)
{
    QEventLoop loop;
    std::optional<detail::WaitForValue<T>> value;
    std::exception_ptr error;
    bool done = false;
    auto driver = detail::DriveToEnd(task, value, error, done, loop);
    if (!done) {
        loop.exec();
    }
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*value);
    }
}

} // namespace Tollgard::Core::Async
