#include "core/rdp/RdpStream.h"

#include "core/rdp/RdpTexts.h"
#include "core/async/EventLatch.h"
#include "core/rdp/RdpErrors.h"
#include "core/rdp/RdpTlsChannel.h"

#include <QAbstractSocket>
#include <QSslSocket>

#include <algorithm>
#include <limits>

namespace Tollgard::Core::Rdp {

namespace {

enum LatchCode { Readable = 1, Ended = 2, Written = 3 };

bool IsOpen(const QAbstractSocket* socket) { return socket && socket->state() == QAbstractSocket::ConnectedState; }

// A peer that closes its end is the ordinary end of the stream; any other
// socket error is a broken connection.
bool HasBrokenError(const QAbstractSocket* socket)
{
    const auto error = socket->error();
    return error != QAbstractSocket::UnknownSocketError && error != QAbstractSocket::RemoteHostClosedError;
}

// Wakes the latch when the connection ends in any way, the socket object's
// own end included.
void FireOnEnd(Async::EventLatch& latch, QAbstractSocket* socket)
{
    QObject::connect(socket, &QAbstractSocket::disconnected, latch.Context(), [&latch] { latch.Fire(Ended); });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, latch.Context(), [&latch] { latch.Fire(Ended); });
    QObject::connect(socket, &QObject::destroyed, latch.Context(), [&latch] { latch.Fire(Ended); });
}

} // namespace

RdpStream::RdpStream(QAbstractSocket* socket) : m_socket(socket) {}

void RdpStream::SwitchToTls(RdpTlsChannel* channel)
{
    m_socket.clear();
    m_tls = channel;
    m_usesTls = true;
}

QCoro::Task<QByteArray> RdpStream::ReadSomeAsync(qsizetype maximum, Async::CancellationToken token)
{
    if (m_usesTls) {
        co_return co_await ReadTlsAsync(m_tls, maximum, std::move(token));
    }
    while (true) {
        token.ThrowIfCancellationRequested();
        if (!m_socket) {
            co_return QByteArray();
        }
        if (const qint64 available = m_socket->bytesAvailable(); available > 0) {
            // Sized to what is there: no buffer larger than the bytes.
            co_return m_socket->read(std::min<qint64>(maximum, available));
        }
        if (!IsOpen(m_socket)) {
            if (HasBrokenError(m_socket)) {
                throw SocketError(KindOfSocketError(m_socket->error()), m_socket->errorString());
            }
            co_return QByteArray();
        }
        Async::EventLatch latch;
        QAbstractSocket* socket = m_socket;
        QObject::connect(socket, &QIODevice::readyRead, latch.Context(), [&latch] { latch.Fire(Readable); });
        FireOnEnd(latch, socket);
        const int code = co_await latch.WaitAsync(token);
        if (code == Async::EventLatch::Canceled) {
            throw Async::OperationCanceledError();
        }
    }
}

QCoro::Task<QByteArray> RdpStream::ReadAvailableAsync(Async::CancellationToken token)
{
    return ReadSomeAsync(std::numeric_limits<qsizetype>::max(), std::move(token));
}

QCoro::Task<QByteArray> RdpStream::ReadExactlyAsync(qsizetype count, Async::CancellationToken token)
{
    QByteArray result;
    result.reserve(count);
    while (result.size() < count) {
        const QByteArray piece = co_await ReadSomeAsync(count - result.size(), token);
        if (piece.isEmpty()) {
            throw EndOfStreamError();
        }
        result.append(piece);
    }
    co_return result;
}

QCoro::Task<> RdpStream::WriteAsync(QByteArray data, Async::CancellationToken token)
{
    if (m_usesTls) {
        co_await WriteTlsAsync(m_tls, std::move(data), std::move(token));
        co_return;
    }
    token.ThrowIfCancellationRequested();
    if (!IsOpen(m_socket)) {
        throw SocketError(FailureKind::ConnectionLost, RdpTexts::ConnectionClosed());
    }
    if (m_socket->write(data) != data.size()) {
        throw SocketError(KindOfSocketError(m_socket->error()), m_socket->errorString());
    }
    // Completion follows the socket's own buffer: a slow peer holds the
    // writer back instead of letting its messages pile up here.
    while (m_socket && m_socket->bytesToWrite() > 0) {
        if (!IsOpen(m_socket)) {
            break;
        }
        Async::EventLatch latch;
        QAbstractSocket* socket = m_socket;
        QObject::connect(socket, &QIODevice::bytesWritten, latch.Context(), [&latch] { latch.Fire(Written); });
        if (auto* tls = qobject_cast<QSslSocket*>(socket)) {
            QObject::connect(tls, &QSslSocket::encryptedBytesWritten, latch.Context(),
                             [&latch] { latch.Fire(Written); });
        }
        FireOnEnd(latch, socket);
        const int code = co_await latch.WaitAsync(token);
        if (code == Async::EventLatch::Canceled) {
            throw Async::OperationCanceledError();
        }
    }
    if (!IsOpen(m_socket) && m_socket && HasBrokenError(m_socket)) {
        throw SocketError(KindOfSocketError(m_socket->error()), m_socket->errorString());
    }
    if (!m_socket) {
        throw SocketError(FailureKind::ConnectionLost, RdpTexts::ConnectionClosed());
    }
}

} // namespace Tollgard::Core::Rdp
