#pragma once

#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>

namespace Tollgard::App::Pages {

class EndpointRowViewModel;

// Marks on dashboard rows that fall due a set time after they were made,
// served by one timer however many rows there are (a timer per row costs the
// event loop time in the number of timers). Marks are made in time order and
// share one delay, so they fall due in the order they were made; a mark
// whose row went away falls due unheard. Marks that fall due together (the
// time-outs of thousands of polls started in one refresh) are handled a
// budget per event-loop turn.
class RowDueMarks {
public:
    using Delay = std::function<std::chrono::milliseconds()>;
    // Called for each mark that fell due, with the serial it was made with
    // (the handler decides whether the row has moved on since).
    using Handler = std::function<void(EndpointRowViewModel& row, std::uint64_t serial)>;

    RowDueMarks(Delay delay, Handler handler, std::chrono::milliseconds turnBudget);

    void Mark(EndpointRowViewModel& row, std::uint64_t serial);
    // The delay changed: the timer follows the new one.
    void Rearm();

private:
    void OnTimeout();

    struct Entry {
        std::chrono::steady_clock::time_point Made;
        QPointer<EndpointRowViewModel> Row;
        std::uint64_t Serial = 0;
    };
    Delay m_delay;
    Handler m_handler;
    std::chrono::milliseconds m_turnBudget;
    std::deque<Entry> m_marks;
    QTimer m_timer;
};

} // namespace Tollgard::App::Pages
