#include "app/pages/dashboard/RowDueMarks.h"

#include "app/pages/dashboard/EndpointRowViewModel.h"

#include <algorithm>

namespace Tollgard::App::Pages {

RowDueMarks::RowDueMarks(Delay delay, Handler handler, std::chrono::milliseconds turnBudget)
    : m_delay(std::move(delay)), m_handler(std::move(handler)), m_turnBudget(turnBudget)
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { OnTimeout(); });
}

void RowDueMarks::Mark(EndpointRowViewModel& row, std::uint64_t serial)
{
    m_marks.push_back({std::chrono::steady_clock::now(), &row, serial});
    if (!m_timer.isActive()) {
        Rearm();
    }
}

void RowDueMarks::Rearm()
{
    if (m_marks.empty()) {
        m_timer.stop();
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(m_marks.front().Made + m_delay() -
                                                                   std::chrono::steady_clock::now());
    m_timer.start(std::max(wait, std::chrono::milliseconds(0)));
}

void RowDueMarks::OnTimeout()
{
    const auto now = std::chrono::steady_clock::now();
    const auto delay = m_delay();
    const auto turnEnds = now + m_turnBudget;
    while (!m_marks.empty() && m_marks.front().Made + delay <= now) {
        // Taken off first: the handler may make marks of its own.
        const Entry due = m_marks.front();
        m_marks.pop_front();
        if (due.Row) {
            m_handler(*due.Row, due.Serial);
            // The rest that are due in the next turn, after what else waits.
            if (std::chrono::steady_clock::now() >= turnEnds) {
                m_timer.start(0);
                return;
            }
        }
    }
    Rearm();
}

} // namespace Tollgard::App::Pages
