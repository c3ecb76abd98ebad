#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/Result.h"
#include "core/console/ConsoleSession.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QWebSocketHandshakeOptions>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QAbstractSocket;
class QWebSocket;

namespace Tollgard::Core::Tls {

class TlsPinCheck;

// The WebSocket under a console of a managed system (Proxmox VE terminal and
// VNC, ESXi WebMKS), opened under the endpoint's certificate pin. Once open
// it relays every message the peer sends, whole, through dataReceived (text
// and binary alike), and reports the end of the console once, as the change
// to Closed. The socket and the signals belong to the thread that made the
// console; connect across threads with queued connections.
//
// The state is Connecting while the socket opens and Open from StartRelay on.
// Messages that arrive until then (even in the same packet as the WebSocket
// handshake's reply) are kept and delivered, in order, right after the
// derived console's connect has returned; a peer that ended the console
// meanwhile is reported as Closed after them. A close frame from the peer is
// answered as RFC 6455 requires (Qt does that) and then reported as Closed.
//
// The owner may destroy the console at any time, also from a dataReceived
// or stateChanged handler and while it is connecting (which then fails).
class ConsoleWebSocket : public Console::ConsoleSession {
    Q_OBJECT
public:
    ~ConsoleWebSocket() override;

    // Ends the console at once, without a close handshake and without a signal.
    void Dispose() override;

    // Flow control for a reader that shows the output more slowly than it
    // can arrive (a terminal in a web view): once `high` bytes were relayed
    // and not yet acknowledged, reading from the peer pauses (typed text
    // still goes out) until acknowledgements bring the count down to `low`.
    // Off unless enabled; call before connecting.
    void EnableFlowControl(qint64 high, qint64 low);
    void Acknowledge(qint64 bytes) override;

protected:
    ConsoleWebSocket();

    // Whether the socket opened, and why not: the socket's own error text
    // (a TLS handshake that failed with its reason by key: not TLS, nothing
    // in common, cut off), the caller's cancel (Cancelled), or the pin that
    // refused the peer (IdentityChanged at the Identity stage).
    struct OpenResult {
        // What the peer presented when the pin refused it (the placeholder
        // when it presented nothing); none for any other outcome.
        std::optional<QString> PresentedFingerprint;
        // The owner destroyed the console while it waited (Cancelled): touch
        // nothing.
        bool ConsoleGone = false;
        Result<> Opened;
    };

    // Opens the socket (once per console). With a pin, the pinned
    // certificate is met before the upgrade request is written.
    QCoro::Task<OpenResult> OpenAsync(QNetworkRequest request, QWebSocketHandshakeOptions options,
                                      std::optional<QString> pin, Async::CancellationToken token);
    // Called with the new socket before it opens, for handlers of its own.
    virtual void PrepareSocket(QWebSocket* socket);
    // False keeps a message from being relayed (a login reply).
    virtual bool ShouldRelay(const QByteArray& message);

    // The console is open: relaying starts, first what arrived while
    // connecting, after the caller of the connect has had its result.
    void StartRelay();
    // Drops the socket of a failed connect.
    void Discard();
    // Discard, then Closed announced (last: a handler may destroy the console).
    void Fail();

    bool IsOpen() const;
    bool IsDisconnected() const { return m_peerGone; }
    QWebSocket* Socket() const { return m_socket; }

private:
    void OnMessage(const QByteArray& message);
    void OnDisconnected();
    void FlushPending();
    void Relay(const QByteArray& message);
    // The connection under the WebSocket; none before it opens.
    QAbstractSocket* Transport() const;
    void PauseReading();
    void ResumeReading();

    QWebSocket* m_socket = nullptr;
    std::unique_ptr<TlsPinCheck> m_pinCheck;
    // Held until relaying starts; relaying has started once this is unset.
    std::optional<QList<QByteArray>> m_held = QList<QByteArray>();
    // The peer's side has gone (its close or a dropped connection).
    bool m_peerGone = false;
    qint64 m_highWatermark = 0;
    qint64 m_lowWatermark = 0;
    qint64 m_unacknowledged = 0;
    bool m_readingPaused = false;
};

} // namespace Tollgard::Core::Tls
