#include "core/async/AsyncLock.h"
#include "core/async/BlockingPool.h"
#include "core/async/CancellationToken.h"
#include "core/async/Delay.h"
#include "core/async/WaitFor.h"
#include "core/async/WhenAll.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

using namespace Tollgard::Core::Async;
using namespace std::chrono_literals;

namespace {

template<typename Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds limit = 5000ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > limit.count()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace

TEST(CancellationTokenTest, DefaultTokenNeverFires)
{
    auto token = CancellationToken::None();
    EXPECT_FALSE(token.CanBeCanceled());
    EXPECT_FALSE(token.IsCancellationRequested());
    bool ran = false;
    auto registration = token.Register([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_NO_THROW(token.ThrowIfCancellationRequested());
}

TEST(CancellationTokenTest, CancelRunsCallbacksOnceInOrderAndLateOnesAtOnce)
{
    CancellationTokenSource source;
    std::vector<int> calls;
    auto a = source.Token().Register([&] { calls.push_back(1); });
    auto b = source.Token().Register([&] { calls.push_back(2); });
    auto c = source.Token().Register([&] { calls.push_back(3); });
    c.Dispose();
    source.Cancel();
    source.Cancel();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_THROW(source.Token().ThrowIfCancellationRequested(), OperationCanceledError);

    auto late = source.Token().Register([&] { calls.push_back(4); });
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 4}));
}

TEST(CancellationTokenTest, LinkedSourceFollowsParentsButNotTheOtherWay)
{
    CancellationTokenSource parentA;
    CancellationTokenSource parentB;
    auto linked = CancellationTokenSource::CreateLinked({parentA.Token(), parentB.Token()});
    linked.Cancel();
    EXPECT_FALSE(parentA.IsCancellationRequested());

    auto linked2 = CancellationTokenSource::CreateLinked({parentA.Token(), parentB.Token()});
    parentB.Cancel();
    EXPECT_TRUE(linked2.Token().IsCancellationRequested());
    EXPECT_FALSE(parentA.IsCancellationRequested());

    CancellationTokenSource fired;
    fired.Cancel();
    auto linkedToFired = CancellationTokenSource::CreateLinked({CancellationToken::None(), fired.Token()});
    EXPECT_TRUE(linkedToFired.IsCancellationRequested());
}

TEST(CancellationTokenTest, CancelAfterFiresOnTimeAndLaterDeadlineReplacesEarlier)
{
    CancellationTokenSource source(50ms);
    EXPECT_FALSE(source.IsCancellationRequested());
    EXPECT_TRUE(WaitUntil([&] { return source.IsCancellationRequested(); }, 3000ms));

    // A busy machine can hold this thread past a short deadline between two
    // calls; a try where it did proves nothing about replacing, so it is
    // made again.
    bool tried = false;
    for (int attempt = 0; attempt < 20 && !tried; ++attempt) {
        QElapsedTimer gap;
        gap.start();
        CancellationTokenSource replaced;
        replaced.CancelAfter(200ms);
        replaced.CancelAfter(10'000ms);
        if (gap.elapsed() >= 100) {
            continue;
        }
        QThread::msleep(400);
        EXPECT_FALSE(replaced.IsCancellationRequested());
        tried = true;
    }
    EXPECT_TRUE(tried) << "the later deadline was never set within 100 ms of the earlier one";
}

TEST(CancellationTokenTest, DestroyedSourceDropsItsDeadline)
{
    bool tried = false;
    for (int attempt = 0; attempt < 20 && !tried; ++attempt) {
        QElapsedTimer gap;
        gap.start();
        auto token = CancellationToken::None();
        {
            CancellationTokenSource source(200ms);
            token = source.Token();
        }
        if (gap.elapsed() >= 100) {
            continue; // held past the deadline's reach before the source went: try again
        }
        QThread::msleep(400);
        EXPECT_FALSE(token.IsCancellationRequested());
        tried = true;
    }
    EXPECT_TRUE(tried) << "the source was never destroyed within 100 ms of its deadline being set";
}

TEST(CancellationTokenTest, DisposeWaitsForACallbackRunningOnAnotherThread)
{
    CancellationTokenSource source;
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
    auto registration = source.Token().Register([&] {
        entered = true;
        QThread::msleep(100);
        finished = true;
    });
    std::thread canceller([&] { source.Cancel(); });
    while (!entered) {
        std::this_thread::yield();
    }
    registration.Dispose();
    EXPECT_TRUE(finished);
    canceller.join();
}

TEST(DelayTest, CompletesAndCancelsPromptly)
{
    QElapsedTimer timer;
    timer.start();
    WaitFor(Delay(20ms, Tollgard::Core::Async::CancellationToken::None()));
    EXPECT_GE(timer.elapsed(), 15);

    CancellationTokenSource source(30ms);
    timer.restart();
    EXPECT_THROW(WaitFor(Delay(60'000ms, source.Token())), OperationCanceledError);
    EXPECT_LT(timer.elapsed(), 10'000);

    CancellationTokenSource already;
    already.Cancel();
    EXPECT_THROW(WaitFor(Delay(10ms, already.Token())), OperationCanceledError);

    // A cancel handed over while the timer was already due: the timer wins,
    // and the late hand-over must not touch the finished wait (under
    // AddressSanitizer this was a use-after-free).
    for (int i = 0; i < 20; ++i) {
        CancellationTokenSource late;
        auto wait = Delay(0ms, late.Token());
        late.Cancel();
        try {
            WaitFor(std::move(wait));
        } catch (const OperationCanceledError&) {
        }
        QCoreApplication::processEvents();
    }

    // The other order: the handed-over cancel wins while the timer is due as
    // well, and the wait is gone before the timer fires; the timer must not
    // touch it either.
    for (int i = 0; i < 20; ++i) {
        CancellationTokenSource early;
        auto wait = Delay(1ms, early.Token());
        early.Cancel();
        QThread::msleep(3);
        EXPECT_THROW(WaitFor(std::move(wait)), OperationCanceledError);
        QCoreApplication::processEvents();
    }
}

namespace {

QCoro::Task<> HoldFor(AsyncLock& lock, std::vector<int>& order, int id, std::chrono::milliseconds hold)
{
    auto releaser = co_await lock.LockAsync(Tollgard::Core::Async::CancellationToken::None());
    order.push_back(id);
    co_await Delay(hold, Tollgard::Core::Async::CancellationToken::None());
}

QCoro::Task<> ThrowWhileHolding(AsyncLock& lock)
{
    auto releaser = co_await lock.LockAsync(Tollgard::Core::Async::CancellationToken::None());
    co_await Delay(5ms, Tollgard::Core::Async::CancellationToken::None());
    throw std::runtime_error("inside the lock");
}

} // namespace

TEST(AsyncLockTest, AdmitsWaitersInArrivalOrder)
{
    AsyncLock lock;
    std::vector<int> order;
    std::vector<QCoro::Task<>> tasks;
    for (int i = 0; i < 20; ++i) {
        tasks.push_back(HoldFor(lock, order, i, 2ms));
    }
    WaitFor(WhenAll(std::move(tasks)));
    std::vector<int> expected(20);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(lock.IsHeld());
}

TEST(AsyncLockTest, ReleasesWhenTheHolderThrows)
{
    AsyncLock lock;
    EXPECT_THROW(WaitFor(ThrowWhileHolding(lock)), std::runtime_error);
    EXPECT_FALSE(lock.IsHeld());
    std::vector<int> order;
    WaitFor(HoldFor(lock, order, 7, 0ms));
    EXPECT_EQ(order, std::vector<int>{7});
}

TEST(AsyncLockTest, CanceledWaiterLeavesTheQueueAndTheNextOneGetsTheSlot)
{
    AsyncLock lock;
    std::vector<int> order;
    auto holder = HoldFor(lock, order, 1, 100ms);

    CancellationTokenSource cancelSecond;
    bool secondCanceled = false;
    // A coroutine lambda must outlive its frame: its captures live in the closure.
    auto secondBody = [&]() -> QCoro::Task<> {
        try {
            auto releaser = co_await lock.LockAsync(cancelSecond.Token());
            order.push_back(2);
        } catch (const OperationCanceledError&) {
            secondCanceled = true;
        }
    };
    auto second = secondBody();
    auto third = HoldFor(lock, order, 3, 0ms);

    cancelSecond.Cancel();
    WaitFor(WhenAll(std::move(holder), std::move(second), std::move(third)));
    EXPECT_TRUE(secondCanceled);
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
    EXPECT_FALSE(lock.IsHeld());
}

TEST(AsyncLockTest, TimesOutWhileWaitingAndIsNotReentrant)
{
    AsyncLock lock;
    auto attempt = [&]() -> QCoro::Task<bool> {
        auto outer = co_await lock.LockAsync(Tollgard::Core::Async::CancellationToken::None());
        CancellationTokenSource timeout(50ms);
        try {
            // The holder asking again must wait for itself; only the time-out frees it.
            auto inner = co_await lock.LockAsync(timeout.Token());
            co_return false;
        } catch (const OperationCanceledError&) {
            co_return true;
        }
    };
    EXPECT_TRUE(WaitFor(attempt()));
    EXPECT_FALSE(lock.IsHeld());
}

TEST(AsyncLockTest, PreCanceledTokenFailsEvenWhenFree)
{
    AsyncLock lock;
    CancellationTokenSource source;
    source.Cancel();
    EXPECT_THROW(WaitFor(lock.LockAsync(source.Token())), OperationCanceledError);
    EXPECT_FALSE(lock.IsHeld());
}

TEST(RunBlockingTest, RunsOnThePoolAndResumesOnTheCallingThread)
{
    QThread* caller = QThread::currentThread();
    auto task = [&]() -> QCoro::Task<std::pair<QThread*, QThread*>> {
        QThread* worker = co_await RunBlocking(
            SshThreadPool(), [] { return QThread::currentThread(); }, Tollgard::Core::Async::CancellationToken::None());
        co_return std::make_pair(worker, QThread::currentThread());
    };
    auto [worker, resumedOn] = WaitFor(task());
    EXPECT_NE(worker, caller);
    EXPECT_EQ(resumedOn, caller);
}

TEST(RunBlockingTest, PropagatesErrorsAndObservesTheTokenOnlyBeforeStarting)
{
    auto failing = []() -> QCoro::Task<int> {
        co_return co_await RunBlocking(
            SshThreadPool(), []() -> int { throw std::logic_error("blocked call failed"); },
            Tollgard::Core::Async::CancellationToken::None());
    };
    EXPECT_THROW(WaitFor(failing()), std::logic_error);

    CancellationTokenSource canceled;
    canceled.Cancel();
    std::atomic<bool> ran{false};
    auto preCanceled = [&]() -> QCoro::Task<> {
        co_await RunBlocking(
            SshThreadPool(), [&] { ran = true; }, canceled.Token());
    };
    EXPECT_THROW(WaitFor(preCanceled()), OperationCanceledError);
    EXPECT_FALSE(ran);

    CancellationTokenSource during;
    auto started = [&]() -> QCoro::Task<int> {
        co_return co_await RunBlocking(
            SshThreadPool(),
            [&] {
                during.Cancel();
                QThread::msleep(20);
                return 42;
            },
            during.Token());
    };
    EXPECT_EQ(WaitFor(started()), 42);
}

TEST(RunBlockingTest, ReleasesANamedCallsCapturesExactlyOnce)
{
    // A lambda that owns its captures is named first (g++ 12 destroys such a
    // temporary twice inside a co_await expression; RunBlocking refuses it).
    auto shared = std::make_shared<int>(7);
    auto body = [&]() -> QCoro::Task<int> {
        auto read = [shared] { return *shared; };
        co_return co_await RunBlocking(SshThreadPool(), read, Tollgard::Core::Async::CancellationToken::None());
    };
    EXPECT_EQ(WaitFor(body()), 7);
    EXPECT_EQ(shared.use_count(), 1);
}

TEST(RunBlockingTest, SixtyFourSlowCallsRunAtTheSameTime)
{
    constexpr int kCalls = 64;
    std::mutex mutex;
    std::condition_variable allIn;
    int inside = 0;
    std::atomic<int> sawEveryone{0};

    auto body = [&]() -> QCoro::Task<> {
        co_await RunBlocking(
            SshThreadPool(),
            [&] {
                std::unique_lock lock(mutex);
                ++inside;
                allIn.notify_all();
                // Every call blocks until all of them are running at once; a pool
                // that serialised them would leave this wait to time out.
                if (allIn.wait_for(lock, 10s, [&] { return inside >= kCalls; })) {
                    ++sawEveryone;
                }
            },
            Tollgard::Core::Async::CancellationToken::None());
    };
    std::vector<QCoro::Task<>> tasks;
    for (int i = 0; i < kCalls; ++i) {
        tasks.push_back(body());
    }
    WaitFor(WhenAll(std::move(tasks)));
    EXPECT_EQ(sawEveryone.load(), kCalls);
}

TEST(WhenAllTest, KeepsOrderAndWaitsForEveryTaskBeforeRaisingTheFirstFailure)
{
    auto value = [](int v, std::chrono::milliseconds d) -> QCoro::Task<int> {
        co_await Delay(d, Tollgard::Core::Async::CancellationToken::None());
        co_return v;
    };
    auto results = WaitFor(WhenAll(std::vector<QCoro::Task<int>>{}));
    EXPECT_TRUE(results.empty());

    std::vector<QCoro::Task<int>> tasks;
    tasks.push_back(value(1, 30ms));
    tasks.push_back(value(2, 1ms));
    tasks.push_back(value(3, 10ms));
    EXPECT_EQ(WaitFor(WhenAll(std::move(tasks))), (std::vector<int>{1, 2, 3}));

    bool slowFinished = false;
    auto fail = [](const char* what) -> QCoro::Task<int> {
        co_await Delay(1ms, Tollgard::Core::Async::CancellationToken::None());
        throw std::runtime_error(what);
    };
    auto slow = [&]() -> QCoro::Task<int> {
        co_await Delay(40ms, Tollgard::Core::Async::CancellationToken::None());
        slowFinished = true;
        co_return 0;
    };
    std::vector<QCoro::Task<int>> failing;
    failing.push_back(fail("first"));
    failing.push_back(slow());
    failing.push_back(fail("second"));
    try {
        WaitFor(WhenAll(std::move(failing)));
        FAIL() << "expected a failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");
    }
    EXPECT_TRUE(slowFinished);

    auto text = []() -> QCoro::Task<QString> { co_return QStringLiteral("x"); };
    auto nothing = []() -> QCoro::Task<> { co_return; };
    auto [number, str, none] = WaitFor(WhenAll(value(5, 5ms), text(), nothing()));
    EXPECT_EQ(number, 5);
    EXPECT_EQ(str, QStringLiteral("x"));
    (void)none;
}
