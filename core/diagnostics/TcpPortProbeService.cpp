#include "core/diagnostics/TcpPortProbeService.h"

#include "core/async/EventLatch.h"
#include "core/diagnostics/DiagnosticTexts.h"
#include "core/diagnostics/HostResolve.h"
#include "core/diagnostics/SocketAddress.h"
#include "core/diagnostics/TcpAwait.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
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

// The pending error of a socket (and clears it); 0 when there is none.
int SocketError(int fd)
{
    int error = 0;
    socklen_t errorLength = sizeof(error);
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorLength) == 0 ? error : errno;
}

// The connects of one scan, driven from the caller's thread without a
// QTcpSocket or a coroutine per port: a scan makes thousands, most of which
// loopback and LAN peers refuse at once (the refusal is usually in by the
// time connect returns), so a bare non-blocking socket settles those without
// a turn of the event loop. The connects still in progress wait in one epoll
// set, watched by one socket notifier, with one timer for the earliest
// deadline, so a turn of the event loop serves every connect that finished
// meanwhile.
class ScanRunner {
public:
    ScanRunner(QList<QHostAddress> addresses, QList<int> ports, int timeoutMs, int concurrency,
               ITcpPortProbeService::ScanProgress progress)
        : m_addresses(std::move(addresses)), m_ports(std::move(ports)), m_timeout(timeoutMs),
          m_concurrency(concurrency), m_progress(std::move(progress)), m_epoll(::epoll_create1(EPOLL_CLOEXEC)),
          m_epollError(m_epoll < 0 ? errno : 0)
    {
        m_pending.reserve(static_cast<size_t>(m_concurrency));
    }
    ScanRunner(const ScanRunner&) = delete;
    ScanRunner& operator=(const ScanRunner&) = delete;
    ~ScanRunner()
    {
        for (const Pending& connect : m_pending) {
            ::close(connect.Fd);
        }
        if (m_epoll >= 0) {
            ::close(m_epoll);
        }
    }

    QCoro::Task<QList<int>> RunAsync(Async::CancellationToken token)
    {
        if (m_epoll < 0) {
            const QString system = QString::fromLocal8Bit(std::strerror(m_epollError));
            throw Error(FailureKind::Failed, QStringLiteral("Cannot start the scan: %1").arg(system),
                        UserText::Reason("portCheck.cannotStart", {system}));
        }
        // Made here, on the thread that runs the scan.
        QSocketNotifier ready(static_cast<qintptr>(m_epoll), QSocketNotifier::Read);
        QTimer timer;
        timer.setSingleShot(true);
        Async::EventLatch* waiting = nullptr;
        QObject::connect(&ready, &QSocketNotifier::activated, &ready, [&waiting] {
            if (waiting) {
                waiting->Fire(0);
            }
        });
        QObject::connect(&timer, &QTimer::timeout, &timer, [&waiting] {
            if (waiting) {
                waiting->Fire(0);
            }
        });
        while (m_next < m_ports.size() || !m_pending.empty()) {
            token.ThrowIfCancellationRequested();
            // Start connects until the window is full, yielding to the event
            // loop now and then so a long run of refusals does not hold it.
            QElapsedTimer slice;
            slice.start();
            while (m_next < m_ports.size() && static_cast<int>(m_pending.size()) < m_concurrency &&
                   slice.elapsed() < SliceMs) {
                Start(m_ports[m_next++], 0, Clock::now() + m_timeout);
            }
            if (m_next >= m_ports.size() && m_pending.empty()) {
                break;
            }
            const bool moreToStart = m_next < m_ports.size() && static_cast<int>(m_pending.size()) < m_concurrency;
            timer.start(moreToStart ? std::chrono::milliseconds(0) : UntilEarliestDeadline());
            Async::EventLatch latch;
            waiting = &latch;
            const int code = co_await latch.WaitAsync(token);
            waiting = nullptr;
            if (code == Async::EventLatch::Canceled) {
                throw Async::OperationCanceledError();
            }
            Collect();
        }
        std::stable_sort(m_open.begin(), m_open.end());
        co_return m_open;
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr qint64 SliceMs = 10;

    struct Pending {
        int Fd;
        int Port;
        qsizetype Address;
        Clock::time_point Deadline;
    };

    void Done(int port, bool open)
    {
        if (open) {
            m_open.append(port);
        }
        ++m_probed;
        if (m_progress) {
            m_progress(m_probed, static_cast<int>(m_ports.size()));
        }
    }

    // Tries the port on the addresses from `address` on, within one deadline
    // for the port, until a connect stands, one is left in progress, or none
    // is left to try.
    void Start(int port, qsizetype address, Clock::time_point deadline)
    {
        if (!IsPortNumber(port)) {
            Done(port, false);
            return;
        }
        for (; address < m_addresses.size(); ++address) {
            sockaddr_storage target{};
            const QHostAddress& host = m_addresses[address];
            const socklen_t length = ToSocketAddress(host, static_cast<quint16>(port), target);
            const bool v6 = host.protocol() == QAbstractSocket::IPv6Protocol;
            const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0) {
                continue;
            }
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), length) == 0) {
                ::close(fd);
                Done(port, true);
                return;
            }
            if (errno != EINPROGRESS || Clock::now() >= deadline) {
                ::close(fd);
                continue;
            }
            // A refusal from loopback or the local network has often been
            // handled by the time connect returns: one look saves watching.
            if (SocketError(fd) != 0) {
                ::close(fd);
                continue;
            }
            epoll_event watch{};
            watch.events = EPOLLOUT;
            watch.data.fd = fd;
            if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &watch) != 0) {
                ::close(fd);
                continue;
            }
            m_pending.push_back({fd, port, address, deadline});
            return;
        }
        Done(port, false);
    }

    // Settles the connects that finished and those out of time.
    void Collect()
    {
        std::array<epoll_event, 64> events{};
        for (;;) {
            const int count = ::epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()), 0);
            for (int i = 0; i < count; ++i) {
                const int fd = events[static_cast<size_t>(i)].data.fd;
                Finish(fd, SocketError(fd) == 0);
            }
            if (count < static_cast<int>(events.size())) {
                break;
            }
        }
        const auto now = Clock::now();
        for (size_t i = 0; i < m_pending.size();) {
            if (m_pending[i].Deadline <= now) {
                Finish(m_pending[i].Fd, false);
            } else {
                ++i;
            }
        }
    }

    void Finish(int fd, bool open)
    {
        const auto at = std::find_if(m_pending.begin(), m_pending.end(), [fd](const Pending& p) { return p.Fd == fd; });
        if (at == m_pending.end()) {
            return;
        }
        const Pending connect = *at;
        *at = m_pending.back();
        m_pending.pop_back();
        ::close(connect.Fd); // also leaves the epoll set
        if (open) {
            Done(connect.Port, true);
        } else {
            Start(connect.Port, connect.Address + 1, connect.Deadline);
        }
    }

    std::chrono::milliseconds UntilEarliestDeadline() const
    {
        auto earliest = Clock::time_point::max();
        for (const Pending& connect : m_pending) {
            earliest = std::min(earliest, connect.Deadline);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(earliest - Clock::now());
        // Rounded up, so the timer does not fire just before the deadline.
        return std::max(left + std::chrono::milliseconds(1), std::chrono::milliseconds(0));
    }

    const QList<QHostAddress> m_addresses;
    const QList<int> m_ports;
    const std::chrono::milliseconds m_timeout;
    const int m_concurrency;
    const ITcpPortProbeService::ScanProgress m_progress;
    const int m_epoll;
    const int m_epollError;
    std::vector<Pending> m_pending;
    qsizetype m_next = 0;
    int m_probed = 0;
    QList<int> m_open;
};

} // namespace

QCoro::Task<TcpPortCheckResult> TcpPortProbeService::CheckPortAsync(QString host, int port, int timeoutMs,
                                                                    Async::CancellationToken ct)
{
    ct.ThrowIfCancellationRequested();
    if (!IsPortNumber(port)) {
        const UserText outside = UserText::Of("portCheck.portOutOfRange", {QString::number(port)});
        co_return Fail(Failure(FailureKind::InvalidInput, outside));
    }
    QElapsedTimer stopwatch;
    stopwatch.start();
    QTcpSocket socket;
    std::optional<QString> failure;
    FailureKind kind = FailureKind::None;
    {
        auto deadline = Async::CancellationTokenSource::CreateLinked({ct});
        deadline.CancelAfter(std::chrono::milliseconds(timeoutMs));
        socket.connectToHost(host, static_cast<quint16>(port));
        try {
            failure = co_await AwaitConnectedAsync(socket, deadline.Token());
            if (failure) {
                kind = KindOfSocketError(socket.error());
            }
        } catch (const Async::OperationCanceledError&) {
            if (ct.IsCancellationRequested()) {
                throw;
            }
            failure = TimedOutText();
            kind = FailureKind::TimedOut;
        }
    }
    const std::int64_t connectMs = stopwatch.elapsed();
    if (failure) {
        co_return Fail(Failure(kind, *failure, std::nullopt, FailureStage::Connect));
    }
    const std::optional<QString> banner = co_await TryReadBannerAsync(socket, ct);
    socket.abort();
    co_return TcpOpenPort{connectMs, banner};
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
        throw Error(FailureKind::HostNotFound, resolved.ErrorMessage);
    }
    ScanRunner scan(resolved.Addresses, std::move(ports), timeoutMs, std::clamp(maxConcurrency, 1, MaxScanConcurrency),
                    std::move(progress));
    co_return co_await scan.RunAsync(std::move(ct));
}

} // namespace Tollgard::Core::Diagnostics
