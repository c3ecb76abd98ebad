#include "core/diagnostics/TcpPortProbeService.h"

#include "core/async/AsyncLock.h"
#include "core/async/EventLatch.h"
#include "core/async/WhenAll.h"
#include "core/diagnostics/DiagnosticTexts.h"
#include "core/diagnostics/HostResolve.h"
#include "core/diagnostics/SocketAddress.h"
#include "core/diagnostics/TcpAwait.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// Closes a descriptor on every way out.
struct SocketCloser {
    int Fd;
    ~SocketCloser()
    {
        if (Fd >= 0) {
            ::close(Fd);
        }
    }
};

// One connect attempt without a QTcpSocket: a scan makes thousands, most of
// which loopback and LAN peers refuse within the connect call itself, and a
// bare non-blocking socket answers those without a turn of the event loop.
// Gives whether the connection stood before the deadline; raises
// OperationCanceledError when the caller's token fires first.
QCoro::Task<bool> ConnectOnceAsync(const QHostAddress& address, quint16 port,
                                   std::chrono::steady_clock::time_point deadline, Async::CancellationToken token)
{
    sockaddr_storage target{};
    const socklen_t length = ToSocketAddress(address, port, target);
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    const SocketCloser socket{::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    if (socket.Fd < 0) {
        co_return false;
    }
    if (::connect(socket.Fd, reinterpret_cast<const sockaddr*>(&target), length) == 0) {
        co_return true;
    }
    if (errno != EINPROGRESS) {
        co_return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        co_return false;
    }
    constexpr int Writable = 0;
    constexpr int OutOfTime = 1;
    Async::EventLatch latch;
    QSocketNotifier writable(static_cast<qintptr>(socket.Fd), QSocketNotifier::Write);
    QObject::connect(&writable, &QSocketNotifier::activated, latch.Context(), [&latch] { latch.Fire(Writable); });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, latch.Context(), [&latch] { latch.Fire(OutOfTime); });
    timer.start(left);
    const int code = co_await latch.WaitAsync(token);
    if (code == Async::EventLatch::Canceled) {
        throw Async::OperationCanceledError();
    }
    if (code == OutOfTime) {
        co_return false;
    }
    int error = 0;
    socklen_t errorLength = sizeof(error);
    co_return ::getsockopt(socket.Fd, SOL_SOCKET, SO_ERROR, &error, &errorLength) == 0 && error == 0;
}

// What the probes of one scan share; they all run on the caller's thread.
struct ScanState {
    QList<QHostAddress> Addresses;
    int TimeoutMs = 0;
    Async::AsyncSemaphore Gate;
    QList<int> Open;
    int Probed = 0;
    int Total = 0;
    ITcpPortProbeService::ScanProgress Progress;
};

// Counts a port as done on every way out of its probe.
struct ProgressStep {
    ScanState* State;
    ~ProgressStep()
    {
        ++State->Probed;
        if (State->Progress) {
            State->Progress(State->Probed, State->Total);
        }
    }
};

QCoro::Task<> ProbeOnePortAsync(ScanState& scan, int port, Async::CancellationToken token)
{
    const ProgressStep step{&scan};
    if (!IsPortNumber(port)) {
        co_return;
    }
    // Held until the probe ends, however it ends.
    const Async::AsyncSemaphore::Releaser slot = co_await scan.Gate.AcquireAsync(token);
    // One deadline for the port, across the addresses tried.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(scan.TimeoutMs);
    for (const QHostAddress& address : scan.Addresses) {
        const bool connected = co_await ConnectOnceAsync(address, static_cast<quint16>(port), deadline, token);
        if (connected) {
            // Every probe runs on the caller's thread, so the list needs no lock.
            scan.Open.append(port);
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
                                                            int maxConcurrency, ScanProgress progress,
                                                            Async::CancellationToken ct)
{
    ct.ThrowIfCancellationRequested();
    if (ports.isEmpty()) {
        co_return QList<int>();
    }
    // Resolved once: every probe goes to the same addresses, and a name
    // whose answers change mid-scan cannot send probes elsewhere.
    const ResolvedHost resolved = co_await ResolveHostAsync(host, ct);
    if (resolved.Addresses.isEmpty()) {
        if (progress) {
            progress(static_cast<int>(ports.size()), static_cast<int>(ports.size()));
        }
        co_return QList<int>();
    }
    ScanState scan{resolved.Addresses, timeoutMs, Async::AsyncSemaphore(std::clamp(maxConcurrency, 1, MaxScanConcurrency)),
                   {}, 0, static_cast<int>(ports.size()), std::move(progress)};
    std::vector<QCoro::Task<>> probes;
    probes.reserve(static_cast<size_t>(ports.size()));
    for (int port : ports) {
        probes.push_back(ProbeOnePortAsync(scan, port, ct));
    }
    co_await Async::WhenAll(std::move(probes));
    QList<int> open = scan.Open;
    std::stable_sort(open.begin(), open.end());
    co_return open;
}

} // namespace Tollgard::Core::Diagnostics
