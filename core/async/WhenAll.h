#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace Tollgard::Core::Async {

// QCoro tasks start running when they are called, so tasks made one after the
// other already run together; WhenAll waits for every one of them. If some
// fail, it still waits for the rest (so no failure goes unobserved while work
// continues) and then raises the first failure in argument order.
template<typename T>
QCoro::Task<std::vector<T>> WhenAll(std::vector<QCoro::Task<T>> tasks)
{
    std::vector<T> results;
    results.reserve(tasks.size());
    std::exception_ptr first;
    for (auto& task : tasks) {
        try {
            results.push_back(co_await std::move(task));
        } catch (...) {
            if (!first) {
                first = std::current_exception();
            }
        }
    }
    if (first) {
        std::rethrow_exception(first);
    }
    co_return results;
}

inline QCoro::Task<> WhenAll(std::vector<QCoro::Task<>> tasks)
{
    std::exception_ptr first;
    for (auto& task : tasks) {
        try {
            co_await std::move(task);
        } catch (...) {
            if (!first) {
                first = std::current_exception();
            }
        }
    }
    if (first) {
        std::rethrow_exception(first);
    }
}

// Stands for the result of a task without one. (Not std::monostate: a QCoro
// task that co_returns a monostate stores it as its own "no result yet" state.)
struct NoResult {
    bool operator==(const NoResult&) const = default;
};

namespace detail {
template<typename T>
using WhenAllValue = std::conditional_t<std::is_void_v<T>, NoResult, T>;

template<typename T>
QCoro::Task<std::optional<WhenAllValue<T>>> AwaitRecordingFailure(QCoro::Task<T>& task, std::exception_ptr& first)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            co_return NoResult{};
        } else {
            co_return co_await std::move(task);
        }
    } catch (...) {
        if (!first) {
            first = std::current_exception();
        }
    }
    co_return std::nullopt;
}
} // namespace detail

// Tasks of different result types: a tuple of the results (NoResult for a
// task without one).
template<typename... T>
    requires(sizeof...(T) > 1)
QCoro::Task<std::tuple<detail::WhenAllValue<T>...>> WhenAll(QCoro::Task<T>... tasks)
{
    std::exception_ptr first;
    // A braced list is evaluated left to right; the tasks are already running.
    std::tuple<std::optional<detail::WhenAllValue<T>>...> values{
        co_await detail::AwaitRecordingFailure(tasks, first)...};
    if (first) {
        std::rethrow_exception(first);
    }
    co_return std::apply([](auto&... v) { return std::make_tuple(std::move(*v)...); }, values);
}

} // namespace Tollgard::Core::Async
