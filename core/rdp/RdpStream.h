#pragma once

#include "core/async/CancellationToken.h"

#include <QByteArray>
#include <QPointer>

#include <qcoro/qcorotask.h>

class QAbstractSocket;

namespace Tollgard::Core::Rdp {

class RdpTlsChannel;

// The byte stream of one RDP connection: plain TCP at first (a Qt socket),
// TLS once the connection was upgraded (a TLS channel on the same
// connection). One read and one write may be outstanding at the same time.
// The socket belongs to the thread that made it; so do these calls.
//
// A socket or channel that goes away (the connection was disposed) reads as
// the end of the stream and refuses writes.
class RdpStream {
public:
    explicit RdpStream(QAbstractSocket* socket);

    // From now on the stream is the channel's (the socket is done with).
    void SwitchToTls(RdpTlsChannel* channel);

    // Up to `maximum` bytes as soon as any are there; empty at the end of
    // the stream. A broken connection raises SocketError, the token
    // OperationCanceledError.
    QCoro::Task<QByteArray> ReadSomeAsync(qsizetype maximum, Async::CancellationToken token);
    // All the bytes the stream holds as soon as there are any, in one read
    // (after the upgrade, up to the channel's largest read); empty at the end
    // of the stream. Raises as ReadSomeAsync.
    QCoro::Task<QByteArray> ReadAvailableAsync(Async::CancellationToken token);
    // Exactly `count` bytes; EndOfStreamError when the stream ends first.
    QCoro::Task<QByteArray> ReadExactlyAsync(qsizetype count, Async::CancellationToken token);
    // Queues the whole message at once, so calls go out in the order they
    // were made, and completes when the socket has sent it on. Raises
    // SocketError when the connection is gone or breaks meanwhile.
    QCoro::Task<> WriteAsync(QByteArray data, Async::CancellationToken token);

private:
    QPointer<QAbstractSocket> m_socket;
    QPointer<RdpTlsChannel> m_tls;
    bool m_usesTls = false;
};

} // namespace Tollgard::Core::Rdp
