#pragma once

#include "core/async/CancellationToken.h"
#include "core/tls/ConsoleWebSocket.h"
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

namespace Tollgard::Core::Proxmox {

// The WebSocket of a Proxmox VE console (terminal or VNC) on the node's API
// address, opened with the login ticket as the auth cookie and the endpoint's
// certificate pin; relaying as every console WebSocket does.
class ProxmoxConsoleSession : public Tls::ConsoleWebSocket {
    Q_OBJECT
protected:
    ProxmoxConsoleSession();

    // wss://{host}:{port}/api2/json/nodes/{node}/{kind}/{vmid}/vncwebsocket?port=..&vncticket=..
    // Raises ArgumentError for a base URL that is not absolute.
    static QUrl ConsoleAddress(const QString& baseUrl, const QString& node, const QString& kind, int32_t vmId,
                               int32_t proxyPort, const QString& ticket);

    // Opens the socket. With judgeFirstFrame the first message is the node's
    // login reply: it is not relayed, and FirstFrame() holds the start of its
    // first frame.
    QCoro::Task<VncConnectResult> OpenConsoleAsync(QUrl address, QString authCookie, std::optional<QString> pin,
                                                   bool judgeFirstFrame, Async::CancellationToken token);
    // Waits for the first frame of the node's login reply; false when the
    // socket closed first, or the session was destroyed while it waited.
    QCoro::Task<bool> WaitForFirstFrameAsync(Async::CancellationToken token);
    const QByteArray& FirstFrame() const { return m_firstFrame; }

private:
    void PrepareSocket(QWebSocket* socket) override;
    bool ShouldRelay(const QByteArray& message) override;
    void OnFrame(const QByteArray& frame);

    // The node's reply to the terminal's login: not expected (VNC), awaited,
    // its first frame seen, or its whole message taken out of the stream.
    enum class LoginReply { NotExpected, Awaited, FrameSeen, Consumed };

    bool LoginReplySeen() const
    {
        return m_loginReply == LoginReply::FrameSeen || m_loginReply == LoginReply::Consumed;
    }

    QByteArray m_firstFrame;
    LoginReply m_loginReply = LoginReply::NotExpected;
};

// A Proxmox VE container's terminal: the terminal proxy's login line, then
// its input and resize framing.
class InteractiveTermProxySession : public ProxmoxConsoleSession {
    Q_OBJECT
public:
    InteractiveTermProxySession() = default;

    // The token applies to opening and the login only; a cancel comes back as
    // a failed result (as the consoles report it). Raises ArgumentError for a base URL that is not
    // absolute or a ticket without node or ticket.
    QCoro::Task<VncConnectResult> ConnectAsync(QString baseUrl, ProxmoxTermProxyTicket ticket,
                                               std::optional<QString> pinnedFingerprint,
                                               Async::CancellationToken token);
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
                                               Async::CancellationToken token);
    // Sends the bytes as one binary message; completes at once, sending
    // nothing, when the console is not open.
    QCoro::Task<> SendAsync(QByteArray bytes, Async::CancellationToken token);
    void Write(const QByteArray& data) override;
    // The RFB peer sets the screen size: nothing to send.
    void Resize(int columns, int rows) override;
};

} // namespace Tollgard::Core::Proxmox
