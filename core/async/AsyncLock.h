#pragma once

#include "core/async/CancellationToken.h"
#include "core/async/Resume.h"

#include <qcoro/qcorotask.h>

#include <list>
#include <mutex>

namespace Tollgard::Core::Async {

// An asynchronous counting semaphore: a fixed number of slots, waiters
// admitted strictly in arrival order. Holding a slot is expressed by the
// Releaser returned from AcquireAsync, which frees it when destroyed, so every
// path out of the guarded section, exceptions included, releases it.
class AsyncSemaphore {
public:
    class Releaser {
    public:
        Releaser() = default;
        explicit Releaser(AsyncSemaphore* lock) : m_lock(lock) {}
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
        AsyncSemaphore* m_lock = nullptr;
    };

    explicit AsyncSemaphore(int count);
    AsyncSemaphore(const AsyncSemaphore&) = delete;
    AsyncSemaphore& operator=(const AsyncSemaphore&) = delete;

    // Waits for a slot. If the token fires while waiting, the wait ends with
    // OperationCanceledError and the waiter leaves the queue without a slot.
    QCoro::Task<Releaser> AcquireAsync(CancellationToken token);

    // Slots free now, and callers waiting for one (for tests and diagnostics).
    int FreeSlots() const;
    qsizetype Waiting() const;

private:
    class Awaiter;
    struct Waiter;

    void Release();

    mutable std::mutex m_mutex;
    int m_free;
    std::list<Waiter*> m_waiters;
};

// A one-slot asynchronous lock. Not re-entrant: a holder that asks again waits
// for itself.
class AsyncLock : private AsyncSemaphore {
public:
    using AsyncSemaphore::Releaser;

    AsyncLock() : AsyncSemaphore(1) {}

    QCoro::Task<Releaser> LockAsync(CancellationToken token) { return AcquireAsync(std::move(token)); }

    // True while some holder owns the slot (for tests and diagnostics).
    bool IsHeld() const { return FreeSlots() == 0; }
};

} // namespace Tollgard::Core::Async
