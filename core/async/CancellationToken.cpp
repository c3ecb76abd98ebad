#include "core/async/CancellationToken.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace Tollgard::Core::Async {
namespace detail {

class CancelState : public std::enable_shared_from_this<CancelState> {
public:
    bool IsCanceled() const noexcept { return m_canceled.load(std::memory_order_acquire); }

    // Each deadline carries the generation it was set in; a newer deadline or
    // the end of the source bumps the generation and so voids older ones.
    quint64 NextDeadlineGeneration() noexcept { return ++m_deadlineGeneration; }
    bool IsCurrentDeadline(quint64 generation) const noexcept { return m_deadlineGeneration.load() == generation; }

    void Cancel()
    {
        std::unique_lock lock(m_mutex);
        if (m_canceled.load(std::memory_order_relaxed)) {
            return;
        }
        m_canceled.store(true, std::memory_order_release);
        m_runner = std::this_thread::get_id();
        // Callbacks run in registration order, one at a time, without the lock
        // held so they may register, unregister or cancel other sources.
        while (!m_callbacks.empty()) {
            auto it = m_callbacks.begin();
            m_running = it->first;
            auto callback = std::move(it->second);
            m_callbacks.erase(it);
            lock.unlock();
            try {
                callback();
            } catch (...) {
                // A cancellation callback has nobody to report to.
            }
            lock.lock();
            m_running = 0;
            m_finished.notify_all();
        }
    }

    // Returns 0 when the callback ran at once because the state had fired.
    quint64 Register(std::function<void()> callback)
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_canceled.load(std::memory_order_relaxed)) {
                const quint64 id = ++m_nextId;
                m_callbacks.emplace(id, std::move(callback));
                return id;
            }
        }
        callback();
        return 0;
    }

    void Unregister(quint64 id)
    {
        std::unique_lock lock(m_mutex);
        if (m_callbacks.erase(id) > 0) {
            return;
        }
        if (m_running == id && m_runner != std::this_thread::get_id()) {
            m_finished.wait(lock, [&] { return m_running != id; });
        }
    }

private:
    std::atomic<bool> m_canceled{false};
    std::atomic<quint64> m_deadlineGeneration{0};
    std::mutex m_mutex;
    std::condition_variable m_finished;
    std::map<quint64, std::function<void()>> m_callbacks;
    quint64 m_nextId = 0;
    quint64 m_running = 0;
    std::thread::id m_runner;
};

// One thread fires every deadline of every source, so a time-out works whatever
// thread made the source and whether or not that thread runs an event loop.
class DeadlineScheduler {
public:
    static DeadlineScheduler& Instance()
    {
        // Never destroyed: deadlines may still be pending while the process exits.
        static auto* instance = new DeadlineScheduler();
        return *instance;
    }

    void Schedule(const std::shared_ptr<CancelState>& state, std::chrono::steady_clock::time_point when)
    {
        const quint64 generation = state->NextDeadlineGeneration();
        std::lock_guard lock(m_mutex);
        // The thread sleeps until the earliest deadline; only a new earliest
        // one needs to wake it. Waking it for every source costs the
        // scheduling thread a context switch per operation started.
        const bool earliest = m_deadlines.empty() || when < m_deadlines.begin()->first;
        m_deadlines.emplace(when, Entry{state, generation});
        if (earliest) {
            m_wake.notify_one();
        }
    }

private:
    DeadlineScheduler()
    {
        std::thread([this] { Run(); }).detach();
    }

    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_deadlines.empty()) {
                m_wake.wait(lock);
                continue;
            }
            const auto next = m_deadlines.begin()->first;
            if (std::chrono::steady_clock::now() < next) {
                m_wake.wait_until(lock, next);
                continue;
            }
            const Entry entry = m_deadlines.begin()->second;
            m_deadlines.erase(m_deadlines.begin());
            auto state = entry.state.lock();
            if (state && state->IsCurrentDeadline(entry.generation)) {
                lock.unlock();
                state->Cancel();
                state.reset();
                lock.lock();
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    struct Entry {
        std::weak_ptr<CancelState> state;
        quint64 generation;
    };
    std::multimap<std::chrono::steady_clock::time_point, Entry> m_deadlines;
};

} // namespace detail

CancellationRegistration::CancellationRegistration(std::weak_ptr<detail::CancelState> state, quint64 id)
    : m_state(std::move(state)), m_id(id)
{
}

CancellationRegistration::CancellationRegistration(CancellationRegistration&& other) noexcept
    : m_state(std::move(other.m_state)), m_id(std::exchange(other.m_id, 0))
{
}

CancellationRegistration& CancellationRegistration::operator=(CancellationRegistration&& other) noexcept
{
    if (this != &other) {
        Dispose();
        m_state = std::move(other.m_state);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

CancellationRegistration::~CancellationRegistration() { Dispose(); }

void CancellationRegistration::Dispose()
{
    if (m_id == 0) {
        return;
    }
    if (auto state = m_state.lock()) {
        state->Unregister(m_id);
    }
    m_id = 0;
    m_state.reset();
}

bool CancellationToken::IsCancellationRequested() const noexcept { return m_state && m_state->IsCanceled(); }

void CancellationToken::ThrowIfCancellationRequested() const
{
    if (IsCancellationRequested()) {
        throw OperationCanceledError();
    }
}

bool CancellationToken::IsCancellationOf(const std::exception_ptr& failure) const
{
    if (!failure || !IsCancellationRequested()) {
        return false;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const OperationCanceledError&) {
        return true;
    } catch (...) {
        return false;
    }
}

FailureKind CancellationToken::KindOf(const std::exception_ptr& failure) const
{
    const FailureKind kind = Core::KindOf(failure);
    if (kind == FailureKind::Cancelled && !IsCancellationOf(failure)) {
        return FailureKind::TimedOut;
    }
    return kind;
}

Failure CancellationToken::FailureOf(const std::exception_ptr& failure, FailureStage stage) const
{
    Failure met = Failure::Of(failure, stage);
    met.Kind = KindOf(failure);
    if (met.Kind == FailureKind::None) {
        met.Kind = FailureKind::Failed;
    }
    return met;
}

CancellationRegistration CancellationToken::Register(std::function<void()> callback) const
{
    if (!m_state) {
        return {};
    }
    const quint64 id = m_state->Register(std::move(callback));
    return id == 0 ? CancellationRegistration() : CancellationRegistration(m_state, id);
}

CancellationTokenSource::CancellationTokenSource() : m_state(std::make_shared<detail::CancelState>()) {}

CancellationTokenSource::CancellationTokenSource(std::chrono::milliseconds cancelAfter) : CancellationTokenSource()
{
    CancelAfter(cancelAfter);
}

CancellationTokenSource::~CancellationTokenSource()
{
    if (m_state) {
        m_state->NextDeadlineGeneration();
    }
}

CancellationTokenSource::CancellationTokenSource(CancellationTokenSource&&) noexcept = default;

CancellationTokenSource& CancellationTokenSource::operator=(CancellationTokenSource&& other) noexcept
{
    if (this != &other) {
        if (m_state) {
            m_state->NextDeadlineGeneration();
        }
        m_links.clear();
        m_state = std::move(other.m_state);
        m_links = std::move(other.m_links);
    }
    return *this;
}

CancellationTokenSource CancellationTokenSource::CreateLinked(std::initializer_list<CancellationToken> tokens)
{
    CancellationTokenSource source;
    std::weak_ptr<detail::CancelState> weak = source.m_state;
    for (const auto& token : tokens) {
        source.m_links.push_back(token.Register([weak] {
            if (auto state = weak.lock()) {
                state->Cancel();
            }
        }));
    }
    return source;
}

CancellationToken CancellationTokenSource::Token() const { return CancellationToken(m_state); }

bool CancellationTokenSource::IsCancellationRequested() const noexcept { return m_state && m_state->IsCanceled(); }

void CancellationTokenSource::Cancel()
{
    if (m_state) {
        m_state->Cancel();
    }
}

void CancellationTokenSource::CancelAfter(std::chrono::milliseconds delay)
{
    if (!m_state || m_state->IsCanceled()) {
        return;
    }
    if (delay <= std::chrono::milliseconds::zero()) {
        m_state->Cancel();
        return;
    }
    detail::DeadlineScheduler::Instance().Schedule(m_state, std::chrono::steady_clock::now() + delay);
}

} // namespace Tollgard::Core::Async
