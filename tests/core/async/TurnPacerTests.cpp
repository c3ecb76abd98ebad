#include "core/async/TurnPacer.h"
#include "core/async/WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Tollgard::Core::Async;
using namespace std::chrono_literals;

namespace {

QCoro::Task<> Steps(std::shared_ptr<TurnPacer> pacer, QList<char>& log, char name, int count)
{
    for (int i = 0; i < count; ++i) {
        co_await pacer->Next();
        log.append(name);
    }
}

// Runs the event loop one turn at a time until `done` holds (or five seconds
// pass) and returns the most the log grew in one turn.
int MostPerTurn(const QList<char>& log, const std::function<bool()>& done)
{
    QElapsedTimer limit;
    limit.start();
    qsizetype most = 0;
    while (!done() && limit.elapsed() < 5000) {
        const auto before = log.size();
        QCoreApplication::processEvents();
        most = std::max(most, log.size() - before);
    }
    return static_cast<int>(most);
}

} // namespace

// Waiters resume from the event loop, never inside the call, in the order
// they came. A spent budget gives one step a turn, and a loop that waits
// again goes to the back; a budget that lasts lets a loop run through in its
// turn.
TEST(TurnPacerTest, TurnsInArrivalOrderWithinTheBudget)
{
    {
        auto pacer = TurnPacer::Create(0ms);
        QList<char> log;
        std::vector<QCoro::Task<>> loops;
        loops.push_back(Steps(pacer, log, 'a', 3));
        loops.push_back(Steps(pacer, log, 'b', 3));
        loops.push_back(Steps(pacer, log, 'c', 1));
        EXPECT_TRUE(log.isEmpty());
        EXPECT_EQ(pacer->Waiting(), 3);
        EXPECT_EQ(MostPerTurn(log, [&] { return log.size() == 7; }), 1);
        EXPECT_EQ(QString::fromLatin1(log.data(), log.size()), QStringLiteral("abcabab"));
        for (auto& loop : loops) {
            WaitFor(std::move(loop));
        }
    }
    {
        auto pacer = TurnPacer::Create(1h);
        QList<char> log;
        auto loop = Steps(pacer, log, 'a', 100);
        EXPECT_TRUE(log.isEmpty());
        EXPECT_EQ(MostPerTurn(log, [&] { return !log.isEmpty(); }), 100);
        WaitFor(std::move(loop));
    }
}

// A waiter keeps its pacer: the owner may go while work still waits.
TEST(TurnPacerTest, WaitersOutliveTheOwnersReference)
{
    auto pacer = TurnPacer::Create(2ms);
    QList<char> log;
    auto loop = Steps(pacer, log, 'a', 2);
    pacer.reset();
    WaitFor(std::move(loop));
    EXPECT_EQ(log.size(), 2);
}
