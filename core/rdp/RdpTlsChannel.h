#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/Failure.h"
#include "core/common/FailureKind.h"
#include "core/common/UserText.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QSocketNotifier;
typedef struct ssl_st SSL;

namespace Tollgard::Core::Rdp {

// TLS on a connected TCP socket, with OpenSSL reading the socket itself:
// records go from the kernel into OpenSSL's buffer, are decrypted there and
// are copied once, into the caller's array. (Through QSslSocket the same
// bytes went through its socket buffer, a staging array, a memory BIO and its
// decrypted buffer before the caller's copy: the relay's largest cost after
// the decryption.)
//
// Every call is non-blocking and answers at once; the stream's coroutines do
// the waiting, on the readable and writable signals (one-shot: each Watch
// arms one) and on closed. Lives on one thread, like the socket it replaces.
class RdpTlsChannel : public QObject {
    Q_OBJECT
public:
    enum class Step {
        Done,      // the call did what it could: bytes read, handshake complete
        WantRead,  // call again once the socket is readable
        WantWrite, // call again once the socket is writable
        Ended,     // the peer ended the stream (close_notify, end of TCP, reset)
        Failed,    // TLS or the socket failed: ThrowError raises why
    };
    enum class Direction { Read, Write };

    // Takes the descriptor of a connected TCP socket and closes it at the end.
    explicit RdpTlsChannel(int descriptor, QObject* parent = nullptr);
    ~RdpTlsChannel() override;

    // Sends the server name (a host name; not an address literal) with the
    // ClientHello.
    void SetServerName(const QString& host);

    // One step of the client handshake. The server's certificate is not
    // judged here: the caller's check does it once the handshake is done.
    Step Handshake();
    // The server's leaf certificate (null when none) and what it sent with
    // it, after the handshake.
    QSslCertificate PeerCertificate() const;
    QList<QSslCertificate> PeerCertificateChain() const;

    // Decrypted bytes, as many as are there up to `maximum`, in one array;
    // Done with at least one byte, else why there are none yet.
    Step Read(qsizetype maximum, QByteArray& into);

    // Queues the bytes behind those queued before; they go out from the event
    // loop, several messages queued meanwhile in one go, and on as the socket
    // takes them. Sent() reaches Queued() when all went to the kernel.
    void Queue(const QByteArray& data);
    qint64 Queued() const { return m_queuedTotal; }
    qint64 Sent() const { return m_sentTotal; }

    // Emits readable or writable (once) when the socket is.
    void Watch(Direction direction);

    // Closes the connection at once: every waiter wakes by closed.
    void Abort();

    bool IsOpen() const { return m_descriptor >= 0 && !m_failure; }
    bool HasFailed() const { return m_failure.has_value(); }
    // Raises the channel's failure as a SocketError with its kind, text and
    // reason (a reason of ours where it says more than the text: a TLS
    // failure; none for the system's socket errors).
    [[noreturn]] void ThrowError() const;

signals:
    void readable();
    void writable();
    // Queued bytes went out, or sending failed.
    void progressed();
    void closed();

private:
    Step Classify(int result, bool reading);
    void Fail(FailureKind kind, const QString& text, std::optional<UserText> reason = std::nullopt);
    void Flush();
    void ScheduleFlush();

    int m_descriptor = -1;
    SSL* m_ssl = nullptr;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    QByteArray m_outgoing;
    qsizetype m_outgoingOffset = 0;
    qint64 m_queuedTotal = 0;
    qint64 m_sentTotal = 0;
    bool m_flushScheduled = false;
    bool m_flushWaits = false;
    // The first failure; the channel is closed from then on.
    std::optional<Failure> m_failure;
};

// The waiting around the channel's steps. Each takes the channel by a guarded
// pointer: the connection may be disposed, and the channel deleted, while one
// waits. A channel that is gone or closed reads as the end of the stream.

// Done, Ended or Failed; the token raises OperationCanceledError.
QCoro::Task<RdpTlsChannel::Step> HandshakeTlsAsync(QPointer<RdpTlsChannel> channel, Async::CancellationToken token);
// As RdpStream::ReadSomeAsync.
QCoro::Task<QByteArray> ReadTlsAsync(QPointer<RdpTlsChannel> channel, qsizetype maximum,
                                     Async::CancellationToken token);
// As RdpStream::WriteAsync.
QCoro::Task<> WriteTlsAsync(QPointer<RdpTlsChannel> channel, QByteArray data, Async::CancellationToken token);

} // namespace Tollgard::Core::Rdp
