#pragma once

#include "core/async/CancellationToken.h"

#include <QAbstractSocket>
#include <QObject>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <optional>

namespace Tollgard::Core::Ftp {

// Lets a coroutine wait for the next sign of life of one socket (bytes read
// or written, a state change, an error, a finished TLS handshake) under the
// caller's token and an inactivity limit. The caller checks what it waits
// for, waits, and checks again: every signal wakes it.
//
// One watcher per socket, made once: connecting the signals for every wait
// would cost more than the 64 KiB blocks it waits for.
class SocketWatcher : public QObject {
public:
    explicit SocketWatcher(QAbstractSocket* socket);

    // Raises OperationCanceledError when the token fires first, and
    // FtpConnectionError when the socket stays silent for the whole limit.
    QCoro::Task<> WaitAsync(Async::CancellationToken token, std::chrono::milliseconds idleLimit);

    // A TLS handshake of the socket completed at some point, even if the
    // peer has closed the connection since (a short transfer may be over
    // before its waiter looks).
    bool SawEncrypted() const { return m_sawEncrypted; }

private:
    static constexpr int Activity = 0;
    static constexpr int Idle = 1;
    static constexpr int Canceled = 2;

    struct Awaiter {
        SocketWatcher* watcher;
        bool await_ready() const noexcept { return watcher->m_code.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { watcher->m_waiter = handle; }
        int await_resume() const noexcept { return *watcher->m_code; }
    };

    void Wake(int code);

    QTimer m_idle;
    std::coroutine_handle<> m_waiter;
    std::optional<int> m_code;
    bool m_sawEncrypted = false;
};

} // namespace Tollgard::Core::Ftp
