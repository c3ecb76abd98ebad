#pragma once

#include "core/async/CancellationToken.h"
#include "core/console/ConsoleSession.h"
#include "core/proxmox/ProxmoxConsoleRecords.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QWebSocket;

namespace Tollgard::Core::Tls {
class TlsPinCheck;
}

namespace Tollgard::Core::Proxmox {

// The WebSocket of a Proxmox VE console (terminal or VNC) on the node's API
// address, opened with the login ticket as the auth cookie and the endpoint's
// certificate pin. Once open it relays every message the node sends, whole,
// through dataReceived (text and binary alike), and reports the end of the
// console once, as the change to Closed. The socket and the signals belong
// to the thread that made the session; connect across threads with queued
// connections.
//
// Messages that arrive while connecting (even in the same packet as the
// WebSocket handshake's reply) are kept and delivered, in order, right after
// ConnectAsync has returned. A close frame from the node is answered as
// RFC 6455 requires (Qt does that) and then reported as Closed.
//
// The owner may destroy the session at any time, also from a dataReceived
// or stateChanged handler and while ConnectAsync waits (which then fails).
//
// The state is Open from the successful connect on; what the node sent until
// ConnectAsync has returned is delivered right after, and a node that ended
// the console meanwhile is reported as Closed after that.
class ProxmoxConsoleSession : public Console::ConsoleSession {
    Q_OBJECT
public:
    ~ProxmoxConsoleSession() override;

    // Ends the console at once, without a close handshake and without a signal.
    void Dispose() override;

protected:
    ProxmoxConsoleSession();

    // wss://{host}:{port}/api2/json/nodes/{node}/{kind}/{vmid}/vncwebsocket?port=..&vncticket=..
    // Raises ArgumentError for a base URL that is not absolute.
    static QUrl ConsoleAddress(const QString& baseUrl, const QString& node, const QString& kind, int32_t vmId,
                               int32_t proxyPort, const QString& ticket);

    // Opens the socket; none when it is open, else the failed result. With
    // judgeFirstFrame the first message is the node's login reply: it is not
    // relayed, and FirstFrame() holds the start of its first frame.
    QCoro::Task<std::optional<VncConnectResult>> OpenAsync(QUrl address, QString authCookie,
                                                           std::optional<QString> pin, bool judgeFirstFrame,
                                                           Async::CancellationToken token);
    // Waits for the first frame of the node's login reply; false when the
    // socket closed first, or the session was destroyed while it waited.
    QCoro::Task<bool> WaitForFirstFrameAsync(Async::CancellationToken token);
    const QByteArray& FirstFrame() const { return m_firstFrame; }
    // Starts relaying, first what arrived while connecting.
    void StartRelay();
    // Drops the socket of a failed connect.
    void Discard();
    // Discard, then Closed announced.
    void Fail();

    bool IsOpen() const;
    QWebSocket* Socket() const { return m_socket; }

private:
    void OnMessage(const QByteArray& message);
    void OnFrame(const QByteArray& frame);
    void OnDisconnected();
    void FlushPending();

    // The node's reply to the terminal's login: not expected (VNC), awaited,
    // its first frame seen, or its whole message taken out of the stream.
    enum class LoginReply { NotExpected, Awaited, FrameSeen, Consumed };

    QWebSocket* m_socket = nullptr;
    std::unique_ptr<Tls::TlsPinCheck> m_pinCheck;
    // Held until relaying starts; relaying has started once this is unset.
    std::optional<QList<QByteArray>> m_held = QList<QByteArray>();
    QByteArray m_firstFrame;
    LoginReply m_loginReply = LoginReply::NotExpected;
    // The node's side has gone (its close or a dropped connection).
    bool m_peerGone = false;
    QObject* m_waitContext = nullptr;
};

// A Proxmox VE container's terminal: the terminal proxy's login line, then
// its input and resize framing.
class InteractiveTermProxySession : public ProxmoxConsoleSession {
    Q_OBJECT
public:
    InteractiveTermProxySession() = default;

    // The token applies to opening and the login only; a cancel comes back as
    // a failed result. Raises ArgumentError for a base URL that is not
    // absolute or a ticket without node or ticket.
    QCoro::Task<VncConnectResult> ConnectAsync(QString baseUrl, ProxmoxTermProxyTicket ticket,
                                               std::optional<QString> pinnedFingerprint,
                                               Async::CancellationToken token = {});
    // Sends typed text (UTF-8) as one input frame (0:{byte count}:{bytes});
    // nothing when the console is not open.
    void Write(const QByteArray& data) override;
    // Sends 1:{columns}:{rows}:; nothing when the console is not open.
    void Resize(int columns, int rows) override;
};

// A Proxmox VE virtual machine's VNC console: the raw RFB stream both ways;
// the web VNC client speaks RFB itself.
class InteractiveVncSession : public ProxmoxConsoleSession {
    Q_OBJECT
public:
    InteractiveVncSession() = default;

    QCoro::Task<VncConnectResult> ConnectAsync(QString baseUrl, ProxmoxVncTicket ticket,
                                               std::optional<QString> pinnedFingerprint,
                                               Async::CancellationToken token = {});
    // Sends the bytes as one binary message; completes at once, sending
    // nothing, when the console is not open.
    QCoro::Task<> SendAsync(QByteArray bytes, Async::CancellationToken token = {});
    void Write(const QByteArray& data) override;
    // The RFB peer sets the screen size: nothing to send.
    void Resize(int columns, int rows) override;
};

} // namespace Tollgard::Core::Proxmox
