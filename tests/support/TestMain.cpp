#include "core/async/BlockingPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

int ThreadCount()
{
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Qt's threads are detached: QThread::wait returns before the thread has run
// its thread-local destructors (OpenSSL frees its per-thread state there). A
// QNetworkAccessManager destroyed at the end of a test leaves such a thread
// winding down, and the leak check at exit would report what it is about to
// free. Give finishing threads a moment.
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

// Coroutine tests drive their tasks with Async::WaitFor, which spins a local
// event loop; Qt wants an application object for that.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Pool threads keep OpenSSL's per-thread state until they end, and the
    // SSH pool is never destroyed: waitForDone also ends the idle threads, so
    // the leak check at exit sees only what the code under test left behind.
    Tollgard::Core::Async::SshThreadPool().waitForDone();
    QThreadPool::globalInstance()->waitForDone();
    LetFinishingThreadsEnd();
    return result;
}
