#include "core/ftp/SocketWatcher.h"

#include "core/ftp/FtpTypes.h"

#include <QSslSocket>

namespace Tollgard::Core::Ftp {

SocketWatcher::SocketWatcher(QAbstractSocket* socket)
{
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, [this] { Wake(Idle); });
    auto activity = [this] { Wake(Activity); };
    connect(socket, &QAbstractSocket::readyRead, this, activity);
    connect(socket, &QAbstractSocket::bytesWritten, this, activity);
    connect(socket, &QAbstractSocket::stateChanged, this, activity);
    connect(socket, &QAbstractSocket::errorOccurred, this, activity);
    if (auto* tls = qobject_cast<QSslSocket*>(socket)) {
        connect(tls, &QSslSocket::encrypted, this, [this] {
            m_sawEncrypted = true;
            Wake(Activity);
        });
        connect(tls, &QSslSocket::encryptedBytesWritten, this, activity);
    }
}

void SocketWatcher::Wake(int code)
{
    if (m_code || !m_waiter) {
        return;
    }
    m_code = code;
    m_idle.stop();
    // Resumed from the event loop, never inside the socket's signal: the
    // waiter may then destroy the socket.
    QMetaObject::invokeMethod(
        this, [handle = std::exchange(m_waiter, {})] { handle.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<> SocketWatcher::WaitAsync(Async::CancellationToken token, std::chrono::milliseconds idleLimit)
{
    token.ThrowIfCancellationRequested();
    m_code.reset();
    m_idle.start(idleLimit);
    int code = Activity;
    {
        auto registration = token.Register([this] {
            // Runs on the cancelling thread: hand over to the watcher's.
            QMetaObject::invokeMethod(
                this, [this] { Wake(Canceled); }, Qt::QueuedConnection);
        });
        code = co_await Awaiter{this};
    }
    m_idle.stop();
    if (code == Canceled || token.IsCancellationRequested()) {
        throw Async::OperationCanceledError();
    }
    if (code == Idle) {
        throw FtpConnectionError(
            FailureKind::TimedOut,
            QStringLiteral("The FTP connection was idle for %1 seconds: the server stopped answering.")
                .arg(std::chrono::duration_cast<std::chrono::seconds>(idleLimit).count()));
    }
}

} // namespace Tollgard::Core::Ftp
