#include "tests/support/ThreadsAtExit.h"

#include "core/async/BlockingPool.h"

#include <QDir>
#include <QThread>
#include <QThreadPool>

namespace Tollgard::Tests {
namespace {

int ThreadCount()
{
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// A QNetworkAccessManager destroyed at the end of a test leaves such a thread
// winding down: give finishing threads a moment.
void LetFinishingThreadsEnd()
{
    int last = ThreadCount();
    int stable = 0;
    for (int i = 0; i < 50 && stable < 3; ++i) {
        QThread::msleep(20);
        const int now = ThreadCount();
        stable = now == last ? stable + 1 : 0;
        last = now;
    }
}

} // namespace

void EndThreadsBeforeExit()
{
    // The SSH pool is never destroyed: waitForDone also ends the idle threads.
    // Bounded, so a call a test left hung cannot hold the process for ever.
    Core::Async::SshThreadPool().waitForDone(60'000);
    QThreadPool::globalInstance()->waitForDone(60'000);
    LetFinishingThreadsEnd();
}

} // namespace Tollgard::Tests
