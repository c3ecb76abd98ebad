#include "core/http/ReplyAwait.h"

#include "core/async/EventLatch.h"

#include <QNetworkReply>

namespace Tollgard::Core::Http {

QCoro::Task<bool> AwaitReply(QNetworkReply* reply, Async::CancellationToken token)
{
    if (reply->isFinished()) {
        co_return false;
    }
    Async::EventLatch latch;
    QObject::connect(reply, &QNetworkReply::finished, latch.Context(), [&latch] { latch.Fire(0); });
    if (co_await latch.WaitAsync(std::move(token)) == Async::EventLatch::Canceled) {
        reply->abort();
        co_return true;
    }
    co_return false;
}

} // namespace Tollgard::Core::Http
