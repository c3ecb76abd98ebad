#include "core/async/TurnPacer.h"

namespace Tollgard::Core::Async {

TurnPacer::TurnPacer(Private, std::chrono::milliseconds budget) : m_budget(budget)
{
    // A zero timer: each turn of waiters comes after the timers that were
    // already due when it was started (input, frames and other work get
    // their turn in between).
    m_turn.setSingleShot(true);
    m_turn.setInterval(0);
    QObject::connect(&m_turn, &QTimer::timeout, [this] { OnTurn(); });
}

std::shared_ptr<TurnPacer> TurnPacer::Create(std::chrono::milliseconds budget)
{
    return std::make_shared<TurnPacer>(Private{}, budget);
}

bool TurnPacer::InBudget() const
{
    return m_inTurn && m_turnSpent.nsecsElapsed() < std::chrono::nanoseconds(m_budget).count();
}

void TurnPacer::Enqueue(std::coroutine_handle<> handle)
{
    m_waiting.push_back(handle);
    if (!m_turn.isActive()) {
        m_turn.start();
    }
}

void TurnPacer::OnTurn()
{
    // Armed by a waiter that a turn before this one resumed already.
    if (m_waiting.empty()) {
        return;
    }
    // The last waiter may hold the last reference to this pacer.
    const auto self = shared_from_this();
    m_inTurn = true;
    m_turnSpent.start();
    // At least one waiter a turn, however small the budget.
    do {
        const auto handle = m_waiting.front();
        m_waiting.pop_front();
        handle.resume();
    } while (!m_waiting.empty() && InBudget());
    m_inTurn = false;
    if (!m_waiting.empty() && !m_turn.isActive()) {
        m_turn.start();
    }
}

} // namespace Tollgard::Core::Async
