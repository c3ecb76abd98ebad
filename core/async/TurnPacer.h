#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <deque>
#include <memory>

namespace Tollgard::Core::Async {

// Spreads many small pieces of work over turns of one thread's event loop. A
// coroutine that awaits Next() resumes from the event loop, in the order of
// the calls, and each turn resumes waiters only until the turn's budget is
// spent (at least one per turn), so that thousands of results arriving
// together cost the thread a budget per turn, not all of them at once. A
// waiter that awaits Next() again within its turn goes on at once while the
// turn's budget lasts (a loop of small steps takes its turn in one piece),
// and to the back of the queue once it is spent. One timer serves every
// waiter.
//
// Made through Create: a waiter keeps its pacer, so work may await it after
// its owner is gone and still resumes. Belongs to the thread that made it.
class TurnPacer : public std::enable_shared_from_this<TurnPacer> {
    struct Private {};

public:
    TurnPacer(Private, std::chrono::milliseconds budget);
    TurnPacer(const TurnPacer&) = delete;
    TurnPacer& operator=(const TurnPacer&) = delete;

    static std::shared_ptr<TurnPacer> Create(std::chrono::milliseconds budget);

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<TurnPacer> pacer) : m_pacer(std::move(pacer)) {}
        bool await_ready() const noexcept { return m_pacer->InBudget(); }
        void await_suspend(std::coroutine_handle<> handle) { m_pacer->Enqueue(handle); }
        void await_resume() const noexcept {}

    private:
        std::shared_ptr<TurnPacer> m_pacer;
    };

    // Goes on at once within a turn that has budget left; otherwise resumes
    // the caller in a later turn, after every earlier caller.
    Awaiter Next() { return Awaiter(shared_from_this()); }

    // Whether the caller runs within a turn whose budget is not spent, so
    // that Next() goes on at once.
    bool InBudget() const;
    // How many callers wait for their turn.
    int Waiting() const { return static_cast<int>(m_waiting.size()); }

private:
    void Enqueue(std::coroutine_handle<> handle);
    void OnTurn();

    std::chrono::milliseconds m_budget;
    std::deque<std::coroutine_handle<>> m_waiting;
    QTimer m_turn;
    // Set while a turn resumes waiters, from the start of that turn.
    bool m_inTurn = false;
    QElapsedTimer m_turnSpent;
};

} // namespace Tollgard::Core::Async
