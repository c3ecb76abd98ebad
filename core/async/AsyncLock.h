#pragma once

#include "core/async/AsyncSemaphore.h"
#include "core/async/CancellationToken.h"

#include <qcoro/qcorotask.h>

#include <utility>

namespace Tollgard::Core::Async {

// A one-slot asynchronous lock. Waiters are admitted strictly in arrival
// order; the lock is not re-entrant (a holder that asks again waits for
// itself). Holding is expressed by the Releaser returned from LockAsync, which
// frees the slot when destroyed, so every path out of the guarded section,
// exceptions included, releases it.
class AsyncLock {
public:
    class Releaser {
    public:
        Releaser() = default;
        explicit Releaser(AsyncLock* lock) : m_lock(lock) {}
        Releaser(Releaser&& other) noexcept : m_lock(std::exchange(other.m_lock, nullptr)) {}
        Releaser& operator=(Releaser&& other) noexcept
        {
            if (this != &other) {
                Release();
                m_lock = std::exchange(other.m_lock, nullptr);
            }
            return *this;
        }
        Releaser(const Releaser&) = delete;
        Releaser& operator=(const Releaser&) = delete;
        ~Releaser() { Release(); }

        void Release()
        {
            if (auto* lock = std::exchange(m_lock, nullptr)) {
                lock->Release();
            }
        }

    private:
        AsyncLock* m_lock = nullptr;
    };

    AsyncLock() = default;
    AsyncLock(const AsyncLock&) = delete;
    AsyncLock& operator=(const AsyncLock&) = delete;

    // Waits for the slot. If the token fires while waiting, the wait ends with
    // OperationCanceledError and the waiter leaves the queue without the slot.
    QCoro::Task<Releaser> LockAsync(CancellationToken token = {});

    // True while some holder owns the slot (for tests and diagnostics).
    bool IsHeld() const;

private:
    void Release() { m_slot.Release(); }

    AsyncSemaphore m_slot{1};
};

} // namespace Tollgard::Core::Async
