#pragma once

#include "core/async/CancellationToken.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QTcpSocket>

#include <qcoro/qcorotask.h>

#include <optional>

namespace Tollgard::Core::Diagnostics {

// Waits for a socket's connect started by the caller (connectToHost). Gives
// none on success, else the socket's error text. When the token fires first
// the socket is aborted and OperationCanceledError raised.
QCoro::Task<std::optional<QString>> AwaitConnectedAsync(QTcpSocket& socket, Async::CancellationToken token);

// Waits until everything written has left the socket; raises Error with the
// socket's text when the connection fails meanwhile.
QCoro::Task<> AwaitWrittenAsync(QTcpSocket& socket, Async::CancellationToken token);

// One read of up to maxBytes: what is buffered, or the next data to arrive.
// An empty result means the peer closed the connection. Raises Error with the
// socket's text on a failure other than the peer's close.
QCoro::Task<QByteArray> ReadSomeAsync(QTcpSocket& socket, qint64 maxBytes, Async::CancellationToken token);

} // namespace Tollgard::Core::Diagnostics
