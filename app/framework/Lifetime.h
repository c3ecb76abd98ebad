#pragma once

#include "core/async/CancellationToken.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Tollgard::App::Framework {

namespace detail {

// What a page shares with the guards and tasks taken from it. It outlives the
// page, so a guard can always be tested.
struct PageState {
    bool Alive = true;
    // Fires when the page closes: the token of every request of the page.
    Core::Async::CancellationTokenSource Closing;
    // Guards and running tasks that are out. A closed page is deleted only
    // once none is left, so a coroutine resuming after the close still finds
    // its page allocated.
    int Holds = 0;
    // Set once the page is closed and may go: deletes it. Runs when the last
    // hold ends, or at once when none is out.
    std::function<void()> Dispose;

    void End()
    {
        if (!Alive) {
            return;
        }
        // Stale first: whatever the cancellation resumes already sees it.
        Alive = false;
        Closing.Cancel();
    }
    void DisposeWhenIdle(std::function<void()> dispose)
    {
        Dispose = std::move(dispose);
        if (Holds == 0) {
            RunDispose();
        }
    }
    void RunDispose()
    {
        if (auto dispose = std::exchange(Dispose, {})) {
            dispose();
        }
    }
};

// Keeps a page allocated while it lives; shared by the copies of one guard.
class Hold {
public:
    explicit Hold(std::shared_ptr<PageState> page) : m_page(std::move(page)) { ++m_page->Holds; }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold()
    {
        if (--m_page->Holds == 0) {
            m_page->RunDispose();
        }
    }

private:
    std::shared_ptr<PageState> m_page;
};

} // namespace detail

// Guards a coroutine that resumes after an await in a view model. Take a
// guard before the first await and test it after each: it is false once the
// page was closed (or the view model destroyed) and, for a guard from a
// Generation, once a newer request of the same kind started. Its Token() is
// cancelled at that same moment: pass it to every service call, so the work
// of a closed page or a superseded request stops.
//
//     auto guard = m_loads.Next();
//     auto result = co_await m_service.LoadAsync(id, guard.Token());
//     if (!guard) co_return;      // closed, or a newer load is on its way
//
// While a guard is out, a closed page is not deleted, so code that resumes
// after the close never touches freed memory; the page goes once the last
// guard does. Keep guards in coroutines and short-lived callbacks, never in
// members or connections of the page's own objects (the page would wait for
// itself).
//
// Everything runs on the UI thread; only the token may be read elsewhere.
class Guard {
public:
    Guard() = default;

    explicit operator bool() const { return m_page && m_page->Alive && (!m_counter || *m_counter == m_generation); }
    // Cancelled when the page closes or, for a generation's guard, when a
    // newer request of its kind starts. A default guard's token never fires.
    Core::Async::CancellationToken Token() const { return m_token; }

private:
    friend class Lifetime;
    friend class Generation;
    Guard(std::shared_ptr<detail::PageState> page, std::shared_ptr<const uint64_t> counter, uint64_t generation,
          Core::Async::CancellationToken token)
        : m_page(page), m_hold(std::make_shared<detail::Hold>(std::move(page))), m_counter(std::move(counter)),
          m_generation(generation), m_token(std::move(token))
    {
    }

    std::shared_ptr<detail::PageState> m_page;
    std::shared_ptr<detail::Hold> m_hold;
    std::shared_ptr<const uint64_t> m_counter;
    uint64_t m_generation = 0;
    Core::Async::CancellationToken m_token = Core::Async::CancellationToken::None();
};

// The life of one page: open from construction until End or destruction.
class Lifetime {
public:
    Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    ~Lifetime() { End(); }

    Guard Token() const { return Guard(m_page, nullptr, 0, m_page->Closing.Token()); }
    // Cancelled when the page closes.
    Core::Async::CancellationToken Closing() const { return m_page->Closing.Token(); }
    bool IsAlive() const { return m_page->Alive; }
    // Stale guards first, then the page's token fires.
    void End() { m_page->End(); }
    // Runs dispose once no guard or task of the page is out (at once if none).
    void DisposeWhenIdle(std::function<void()> dispose) { m_page->DisposeWhenIdle(std::move(dispose)); }
    // Keeps the page allocated as a guard does, without a token (a running task).
    std::shared_ptr<void> Hold() const { return std::make_shared<detail::Hold>(m_page); }
    int HoldCount() const { return m_page->Holds; }

private:
    friend class Generation;
    std::shared_ptr<detail::PageState> m_page = std::make_shared<detail::PageState>();
};

// Overlapping requests of one kind (refreshes, searches, timer ticks): only
// the newest one's reply may land, and starting one cancels the token of the
// one before. Lives inside the view model beside its Lifetime.
class Generation {
public:
    explicit Generation(const Lifetime& lifetime) : m_page(lifetime.m_page) {}
    Generation(const Generation&) = delete;
    Generation& operator=(const Generation&) = delete;
    ~Generation() { CancelCurrent(); }

    // A guard for a new request; every earlier guard of this kind goes stale
    // and its token fires.
    Guard Next()
    {
        ++*m_counter;
        auto previous = std::exchange(
            m_current, std::make_unique<Core::Async::CancellationTokenSource>(
                           Core::Async::CancellationTokenSource::CreateLinked({m_page->Closing.Token()})));
        const Guard guard(m_page, m_counter, *m_counter, m_current->Token());
        if (previous) {
            previous->Cancel();
        }
        return guard;
    }
    // A guard for the requests of the current generation, without starting a
    // new one: several requests that go stale together (one poll per row,
    // all dropped when the page hides).
    Guard Current()
    {
        if (!m_current) {
            m_current = std::make_unique<Core::Async::CancellationTokenSource>(
                Core::Async::CancellationTokenSource::CreateLinked({m_page->Closing.Token()}));
        }
        return Guard(m_page, m_counter, *m_counter, m_current->Token());
    }
    // Drops the replies of every request started so far and cancels them (a
    // timer stopped, a target changed, the page hidden).
    void Invalidate()
    {
        ++*m_counter;
        CancelCurrent();
    }

private:
    void CancelCurrent()
    {
        if (auto current = std::exchange(m_current, {})) {
            current->Cancel();
        }
    }

    std::shared_ptr<detail::PageState> m_page;
    std::shared_ptr<uint64_t> m_counter = std::make_shared<uint64_t>(0);
    std::unique_ptr<Core::Async::CancellationTokenSource> m_current;
};

// Counts the coroutine that holds it as running, in a counter of its page
// (none starts while one still runs): one up when made, one down when the
// coroutine ends however it ends, unless the page was closed meanwhile.
// `changed`, if given, runs after each change of the count.
class RunningCount {
public:
    RunningCount(Guard page, int& running, std::function<void()> changed = {})
        : m_page(std::move(page)), m_running(running), m_changed(std::move(changed))
    {
        ++m_running;
        if (m_changed) {
            m_changed();
        }
    }
    ~RunningCount()
    {
        if (m_page) {
            --m_running;
            if (m_changed) {
                m_changed();
            }
        }
    }
    RunningCount(const RunningCount&) = delete;
    RunningCount& operator=(const RunningCount&) = delete;

private:
    Guard m_page;
    int& m_running;
    std::function<void()> m_changed;
};

// Undoes what a coroutine set for its run (a busy flag, the mark of a running
// poll) when it ends however it ends: a return, a throw, the page closed or
// hidden midway. Only while its guard holds: a closed page needs nothing
// undone, and one hidden meanwhile has cleared the flag already, which a newer
// run may hold by now. This is the one way a page resets such a flag.
class ResetOnExit {
public:
    ResetOnExit(Guard guard, std::function<void()> reset) : m_guard(std::move(guard)), m_reset(std::move(reset)) {}
    ~ResetOnExit()
    {
        if (m_guard) {
            m_reset();
        }
    }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    Guard m_guard;
    std::function<void()> m_reset;
};

} // namespace Tollgard::App::Framework
