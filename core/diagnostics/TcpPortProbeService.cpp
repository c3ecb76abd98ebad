#include "core/diagnostics/TcpPortProbeService.h"

#include "core/async/AsyncSemaphore.h"
#include "core/async/WhenAll.h"
#include "core/diagnostics/DiagnosticTexts.h"
#include "core/diagnostics/HostResolve.h"
#include "core/diagnostics/TcpAwait.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#include <algorithm>
#include <memory>
#include <vector>

namespace Tollgard::Core::Diagnostics {
namespace {

bool IsPortNumber(int port)
{
    // Qt takes a 16-bit port: 65545 would silently become 9.
    return port >= 1 && port <= 65535;
}

QCoro::Task<std::optional<QString>> TryReadBannerAsync(QTcpSocket& socket, Async::CancellationToken token)
{
    auto deadline = Async::CancellationTokenSource::CreateLinked({token});
    deadline.CancelAfter(TcpPortProbeService::BannerReadTimeout);
    QByteArray bytes;
    try {
        bytes = co_await ReadSomeAsync(socket, TcpPortProbeService::BannerBufferSize, deadline.Token());
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    if (bytes.isEmpty()) {
        co_return std::nullopt;
    }
    QString banner = QString::fromUtf8(bytes);
    qsizetype end = banner.size();
    while (end > 0 && (banner[end - 1] == QLatin1Char('\r') || banner[end - 1] == QLatin1Char('\n'))) {
        --end;
    }
    banner.truncate(end);
    co_return banner;
}

// Frees the slot on every way out of a probe.
struct SlotRelease {
    Async::AsyncSemaphore* Gate;
    ~SlotRelease() { Gate->Release(); }
};

QCoro::Task<> ProbeOnePortAsync(const QList<QHostAddress>& addresses, int port, int timeoutMs,
                                Async::AsyncSemaphore& gate, QList<int>& open, Async::CancellationToken token)
{
    if (!IsPortNumber(port)) {
        co_return;
    }
    co_await gate.WaitAsync(token);
    const SlotRelease release{&gate};
    auto deadline = Async::CancellationTokenSource::CreateLinked({token});
    deadline.CancelAfter(std::chrono::milliseconds(timeoutMs));
    for (const QHostAddress& address : addresses) {
        QTcpSocket socket;
        socket.connectToHost(address, static_cast<quint16>(port));
        std::optional<QString> failure;
        try {
            failure = co_await AwaitConnectedAsync(socket, deadline.Token());
        } catch (const Async::OperationCanceledError&) {
            if (token.IsCancellationRequested()) {
                throw;
            }
            co_return; // out of time: closed
        }
        socket.abort();
        if (!failure) {
            // Every probe runs on the caller's thread, so the list needs no lock.
            open.append(port);
            co_return;
        }
    }
}

} // namespace

QCoro::Task<TcpPortCheckResult> TcpPortProbeService::CheckPortAsync(QString host, int port, int timeoutMs,
                                                                    Async::CancellationToken ct)
{
    ct.ThrowIfCancellationRequested();
    if (!IsPortNumber(port)) {
        co_return TcpPortCheckResult{false, std::nullopt, std::nullopt,
                                     QStringLiteral("Port %1 is outside 1 to 65535.").arg(port)};
    }
    QElapsedTimer stopwatch;
    stopwatch.start();
    QTcpSocket socket;
    std::optional<QString> failure;
    {
        auto deadline = Async::CancellationTokenSource::CreateLinked({ct});
        deadline.CancelAfter(std::chrono::milliseconds(timeoutMs));
        socket.connectToHost(host, static_cast<quint16>(port));
        try {
            failure = co_await AwaitConnectedAsync(socket, deadline.Token());
        } catch (const Async::OperationCanceledError&) {
            if (ct.IsCancellationRequested()) {
                throw;
            }
            failure = TimedOutText();
        }
    }
    const std::int64_t connectMs = stopwatch.elapsed();
    if (failure) {
        co_return TcpPortCheckResult{false, std::nullopt, std::nullopt, failure};
    }
    const std::optional<QString> banner = co_await TryReadBannerAsync(socket, ct);
    socket.abort();
    co_return TcpPortCheckResult{true, connectMs, banner, std::nullopt};
}

QCoro::Task<QList<int>> TcpPortProbeService::ScanPortsAsync(QString host, QList<int> ports, int timeoutMs,
                                                            int maxConcurrency, Async::CancellationToken ct)
{
    ct.ThrowIfCancellationRequested();
    if (ports.isEmpty()) {
        co_return QList<int>();
    }
    // Resolved once: every probe goes to the same addresses, and a name
    // whose answers change mid-scan cannot send probes elsewhere.
    const ResolvedHost resolved = co_await ResolveHostAsync(host, ct);
    if (resolved.Addresses.isEmpty()) {
        co_return QList<int>();
    }
    Async::AsyncSemaphore gate(std::clamp(maxConcurrency, 1, MaxScanConcurrency));
    QList<int> open;
    std::vector<QCoro::Task<>> probes;
    probes.reserve(static_cast<size_t>(ports.size()));
    for (int port : ports) {
        probes.push_back(ProbeOnePortAsync(resolved.Addresses, port, timeoutMs, gate, open, ct));
    }
    co_await Async::WhenAll(std::move(probes));
    std::stable_sort(open.begin(), open.end());
    co_return open;
}

} // namespace Tollgard::Core::Diagnostics
