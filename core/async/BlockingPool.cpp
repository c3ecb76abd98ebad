#include "core/async/BlockingPool.h"

namespace Tollgard::Core::Async {

QThreadPool& SshThreadPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        // A dashboard polls every endpoint at once and an SSH connect may block
        // for its whole 8 s time-out; threads cost little while they wait.
        p->setMaxThreadCount(256);
        p->setExpiryTimeout(30'000);
        return p;
    }();
    return *pool;
}

} // namespace Tollgard::Core::Async
