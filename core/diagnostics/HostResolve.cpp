#include "core/diagnostics/HostResolve.h"

#include "core/async/EventLatch.h"

#include <QHostInfo>

namespace Tollgard::Core::Diagnostics {

QCoro::Task<ResolvedHost> ResolveHostAsync(QString host, Async::CancellationToken token)
{
    token.ThrowIfCancellationRequested();
    ResolvedHost result;
    QHostAddress literal;
    if (literal.setAddress(host)) {
        result.Addresses.append(literal);
        co_return result;
    }
    Async::EventLatch latch;
    QHostInfo info;
    const int lookupId = QHostInfo::lookupHost(host, latch.Context(), [&latch, &info](const QHostInfo& answer) {
        info = answer;
        latch.Fire(0);
    });
    const int code = co_await latch.WaitAsync(token);
    if (code == Async::EventLatch::Canceled) {
        QHostInfo::abortHostLookup(lookupId);
        throw Async::OperationCanceledError();
    }
    for (const QHostAddress& address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol ||
            address.protocol() == QAbstractSocket::IPv6Protocol) {
            result.Addresses.append(address);
        }
    }
    if (result.Addresses.isEmpty()) {
        result.ErrorMessage = info.error() != QHostInfo::NoError ? info.errorString()
                                                                 : QStringLiteral("No address found for %1.").arg(host);
    }
    co_return result;
}

} // namespace Tollgard::Core::Diagnostics
