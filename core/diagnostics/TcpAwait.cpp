#include "core/diagnostics/TcpAwait.h"

#include "core/async/EventLatch.h"

namespace Tollgard::Core::Diagnostics {
namespace {

constexpr int Done = 0;
constexpr int Failed = 1;

void ThrowIfCanceled(int code, QTcpSocket& socket)
{
    if (code == Async::EventLatch::Canceled) {
        socket.abort();
        throw Async::OperationCanceledError();
    }
}

} // namespace

QCoro::Task<std::optional<QString>> AwaitConnectedAsync(QTcpSocket& socket, Async::CancellationToken token)
{
    if (socket.state() == QAbstractSocket::ConnectedState) {
        co_return std::nullopt;
    }
    Async::EventLatch latch;
    QObject::connect(&socket, &QAbstractSocket::connected, latch.Context(), [&latch] { latch.Fire(Done); });
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, latch.Context(), [&latch] { latch.Fire(Failed); });
    if (socket.state() == QAbstractSocket::UnconnectedState) {
        // The connect failed before anyone listened.
        co_return socket.errorString();
    }
    const int code = co_await latch.WaitAsync(token);
    ThrowIfCanceled(code, socket);
    if (code == Failed) {
        co_return socket.errorString();
    }
    co_return std::nullopt;
}

QCoro::Task<> AwaitWrittenAsync(QTcpSocket& socket, Async::CancellationToken token)
{
    while (socket.bytesToWrite() > 0) {
        Async::EventLatch latch;
        QObject::connect(&socket, &QIODevice::bytesWritten, latch.Context(), [&latch] { latch.Fire(Done); });
        QObject::connect(&socket, &QAbstractSocket::errorOccurred, latch.Context(), [&latch] { latch.Fire(Failed); });
        const int code = co_await latch.WaitAsync(token);
        ThrowIfCanceled(code, socket);
        if (code == Failed) {
            throw Error(KindOfSocketError(socket.error()), socket.errorString());
        }
    }
}

QCoro::Task<QByteArray> ReadSomeAsync(QTcpSocket& socket, qint64 maxBytes, Async::CancellationToken token)
{
    for (;;) {
        if (socket.bytesAvailable() > 0) {
            co_return socket.read(maxBytes);
        }
        if (socket.state() != QAbstractSocket::ConnectedState) {
            if (socket.error() != QAbstractSocket::RemoteHostClosedError &&
                socket.error() != QAbstractSocket::UnknownSocketError) {
                throw Error(KindOfSocketError(socket.error()), socket.errorString());
            }
            co_return QByteArray();
        }
        Async::EventLatch latch;
        QObject::connect(&socket, &QIODevice::readyRead, latch.Context(), [&latch] { latch.Fire(Done); });
        QObject::connect(&socket, &QAbstractSocket::disconnected, latch.Context(), [&latch] { latch.Fire(Done); });
        QObject::connect(&socket, &QAbstractSocket::errorOccurred, latch.Context(), [&latch] { latch.Fire(Done); });
        const int code = co_await latch.WaitAsync(token);
        ThrowIfCanceled(code, socket);
    }
}

} // namespace Tollgard::Core::Diagnostics
