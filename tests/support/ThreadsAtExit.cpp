#include "tests/support/ThreadsAtExit.h"

#include "core/async/BlockingPool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <cstdio>

namespace Tollgard::Tests {
namespace {

// What the pools' threads are called, so that their ends can be told from
// other threads' (at most 15 characters: the kernel keeps no more).
const QString SshPoolThread = QStringLiteral("ssh pool");
const QString GlobalPoolThread = QStringLiteral("global pool");

QStringList Tasks() { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }

int ThreadCount() { return static_cast<int>(Tasks().size()); }

// The threads (by id) that either pool started and that have not yet ended.
QSet<QString> PoolThreads()
{
    QSet<QString> found;
    for (const QString& task : Tasks()) {
        QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (!name.open(QIODevice::ReadOnly)) {
            continue; // ended since the listing
        }
        const QString comm = QString::fromUtf8(name.readAll()).trimmed();
        if (comm == SshPoolThread || comm == GlobalPoolThread) {
            found.insert(task);
        }
    }
    return found;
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

void NamePoolThreads()
{
    Core::Async::SshThreadPool().setObjectName(SshPoolThread);
    QThreadPool::globalInstance()->setObjectName(GlobalPoolThread);
}

void EndThreadsBeforeExit()
{
    const QSet<QString> started = PoolThreads();
    // The SSH pool is never destroyed: waitForDone also ends the idle threads.
    // Bounded, so a call a test left hung cannot hold the process for ever.
    const bool sshDone = Core::Async::SshThreadPool().waitForDone(60'000);
    const bool globalDone = QThreadPool::globalInstance()->waitForDone(60'000);
    // waitForDone returns once each thread's work is over, while the thread
    // still ends: its thread-local destructors, OpenSSL's per-thread state
    // among them, run after. Returning from main then races OpenSSL's own
    // clean-up at exit, which stops those destructors from running, and the
    // leak check reports what they would have freed. So each pool thread is
    // waited for until it is gone, however long a busy machine takes.
    QElapsedTimer waited;
    waited.start();
    while (sshDone && globalDone) {
        QSet<QString> left = PoolThreads();
        for (const QString& task : started) {
            if (QFile::exists(QStringLiteral("/proc/self/task/%1").arg(task))) {
                left.insert(task);
            }
        }
        if (left.isEmpty()) {
            break;
        }
        if (waited.elapsed() > 60'000) {
            std::fprintf(stderr, "%lld pool threads had not ended after 60 s\n", static_cast<long long>(left.size()));
            break;
        }
        QThread::msleep(5);
    }
    LetFinishingThreadsEnd();
}

} // namespace Tollgard::Tests
