#pragma once

#include <cstdint>
#include <memory>

namespace Tollgard::App::Framework {

// Guards a coroutine that resumes after an await in a view model. Take a
// guard before the await and test it after: it is false once the page was
// closed (or the view model destroyed), and, for a guard from a Generation,
// once a newer request of the same kind started. The guard never touches the
// view model, so testing it is safe after the view model is gone.
//
//     auto guard = m_loads.Next();
//     auto result = co_await m_service.LoadAsync();
//     if (!guard) co_return;      // closed, or a newer load is on its way
//
// Everything runs on the UI thread; nothing here is meant for other threads.
class Guard {
public:
    Guard() = default;

    explicit operator bool() const { return m_alive && *m_alive && (!m_counter || *m_counter == m_generation); }

private:
    friend class Lifetime;
    friend class Generation;
    Guard(std::shared_ptr<const bool> alive, std::shared_ptr<const uint64_t> counter, uint64_t generation)
        : m_alive(std::move(alive)), m_counter(std::move(counter)), m_generation(generation)
    {
    }

    std::shared_ptr<const bool> m_alive;
    std::shared_ptr<const uint64_t> m_counter;
    uint64_t m_generation = 0;
};

// The life of one page: open from construction until End or destruction.
class Lifetime {
public:
    Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    ~Lifetime() { End(); }

    Guard Token() const { return Guard(m_alive, nullptr, 0); }
    bool IsAlive() const { return *m_alive; }
    void End() { *m_alive = false; }

private:
    friend class Generation;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Overlapping requests of one kind (refreshes, searches): only the newest
// one's reply may land. Lives inside the view model beside its Lifetime.
class Generation {
public:
    explicit Generation(const Lifetime& lifetime) : m_alive(lifetime.m_alive) {}
    Generation(const Generation&) = delete;
    Generation& operator=(const Generation&) = delete;

    // A guard for a new request; every earlier guard of this kind goes stale.
    Guard Next() { return Guard(m_alive, m_counter, ++*m_counter); }
    // Drops the replies of every request started so far (a timer stopped, a
    // target changed).
    void Invalidate() { ++*m_counter; }

private:
    std::shared_ptr<const bool> m_alive;
    std::shared_ptr<uint64_t> m_counter = std::make_shared<uint64_t>(0);
};

} // namespace Tollgard::App::Framework
