#include "core/async/AsyncLock.h"

namespace Tollgard::Core::Async {

QCoro::Task<AsyncLock::Releaser> AsyncLock::LockAsync(CancellationToken token)
{
    co_await m_slot.WaitAsync(std::move(token));
    co_return Releaser(this);
}

bool AsyncLock::IsHeld() const
{
    return m_slot.FreeSlots() == 0;
}

} // namespace Tollgard::Core::Async
