#pragma once

#include "core/async/CancellationToken.h"
#include "core/async/Resume.h"

#include <qcoro/qcorotask.h>

#include <list>
#include <mutex>

namespace Tollgard::Core::Async {

// A counting gate with a fixed number of slots. Waiters are admitted strictly
// in arrival order: a released slot passes straight to the first waiter, so a
// newcomer never overtakes the queue.
class AsyncSemaphore {
public:
    explicit AsyncSemaphore(int slotCount);
    AsyncSemaphore(const AsyncSemaphore&) = delete;
    AsyncSemaphore& operator=(const AsyncSemaphore&) = delete;

    // Waits for a slot. If the token fires while waiting, the wait ends with
    // OperationCanceledError and the waiter leaves the queue without a slot
    // (so it must not release one).
    QCoro::Task<> WaitAsync(CancellationToken token = {});

    // Gives one slot back; every successful WaitAsync is paired with one.
    void Release();

    // Free slots at this moment (for tests and diagnostics).
    int FreeSlots() const;

private:
    class Awaiter;
    struct Waiter;

    bool TryTakeLocked();

    mutable std::mutex m_mutex;
    int m_free;
    std::list<Waiter*> m_waiters;
};

} // namespace Tollgard::Core::Async
