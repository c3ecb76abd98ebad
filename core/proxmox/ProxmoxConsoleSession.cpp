#include "core/proxmox/ProxmoxConsoleSession.h"

#include "core/async/EventLatch.h"
#include "core/common/Errors.h"
#include "core/common/PinMismatchMessage.h"
#include "core/proxmox/ProxmoxHttpClient.h"
#include "core/proxmox/ProxmoxTexts.h"
#include "core/proxmox/ProxmoxWords.h"

#include <QNetworkRequest>
#include <QPointer>
#include <QWebSocket>

namespace Tollgard::Core::Proxmox {

namespace {

enum LatchCode { Ended = 2, FrameArrived = 3 };

// The handshake reply is judged by this much of its first frame.
constexpr qsizetype HandshakeReplyLimit = 256;

} // namespace

ProxmoxConsoleSession::ProxmoxConsoleSession() = default;

QUrl ProxmoxConsoleSession::ConsoleAddress(const QString& baseUrl, const QString& node, const QString& kind,
                                           int32_t vmId, int32_t proxyPort, const QString& ticket)
{
    const QUrl base = ParseBaseAddress(baseUrl);
    const int port = base.port(base.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ? 80 : 443);
    QUrl address;
    address.setScheme(QStringLiteral("wss"));
    address.setHost(base.host());
    address.setPort(port);
    // Node and ticket are URI data; QUrl keeps their escapes as written.
    return QUrl(address.toString(QUrl::FullyEncoded) + QLatin1Char('/') + ProxmoxWire::NodesPrefix +
                    EscapeDataString(node) + QLatin1Char('/') + kind + QLatin1Char('/') + QString::number(vmId) +
                    QStringLiteral("/vncwebsocket?port=") + QString::number(proxyPort) + QStringLiteral("&vncticket=") +
                    EscapeDataString(ticket),
                QUrl::StrictMode);
}

QCoro::Task<VncConnectResult> ProxmoxConsoleSession::OpenConsoleAsync(QUrl address, QString authCookie,
                                                                      std::optional<QString> pin, bool judgeFirstFrame,
                                                                      Async::CancellationToken token)
{
    m_loginReply = judgeFirstFrame ? LoginReply::Awaited : LoginReply::NotExpected;
    QNetworkRequest request(address);
    request.setRawHeader(QByteArray(ProxmoxWire::CookieHeader.data(), ProxmoxWire::CookieHeader.size()),
                         AuthCookieValue(ProxmoxWire::PveAuthCookie, authCookie));
    const QString pinned = pin.value_or(QString());
    const OpenResult opened =
        co_await OpenAsync(std::move(request), QWebSocketHandshakeOptions(), std::move(pin), std::move(token));
    if (opened.Opened) {
        co_return VncConnectResult{};
    }
    if (opened.ConsoleGone) {
        co_return Core::Fail(
            Failure(FailureKind::Cancelled, ProxmoxTexts::ConsoleSessionGone(), std::nullopt, FailureStage::Connect));
    }
    if (opened.PresentedFingerprint) {
        const QString& presented = *opened.PresentedFingerprint;
        co_return Core::Fail(PinMismatchFailure(pinned, presented));
    }
    co_return Core::Fail(opened.Opened.error());
}

void ProxmoxConsoleSession::PrepareSocket(QWebSocket* socket)
{
    if (m_loginReply == LoginReply::Awaited) {
        connect(socket, &QWebSocket::binaryFrameReceived, this,
                [this](const QByteArray& frame, bool) { OnFrame(frame); });
        connect(socket, &QWebSocket::textFrameReceived, this,
                [this](const QString& frame, bool) { OnFrame(frame.toUtf8()); });
    }
}

bool ProxmoxConsoleSession::ShouldRelay(const QByteArray&)
{
    if (m_loginReply == LoginReply::Awaited || m_loginReply == LoginReply::FrameSeen) {
        m_loginReply = LoginReply::Consumed; // the login reply
        return false;
    }
    return true;
}

QCoro::Task<bool> ProxmoxConsoleSession::WaitForFirstFrameAsync(Async::CancellationToken token)
{
    if (LoginReplySeen()) {
        co_return true;
    }
    if (IsDisconnected()) {
        co_return false;
    }
    Async::EventLatch latch;
    connect(Socket(), &QWebSocket::textFrameReceived, latch.Context(), [&latch] { latch.Fire(FrameArrived); });
    connect(Socket(), &QWebSocket::binaryFrameReceived, latch.Context(), [&latch] { latch.Fire(FrameArrived); });
    connect(Socket(), &QWebSocket::stateChanged, latch.Context(), [&latch](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState) {
            latch.Fire(Ended);
        }
    });
    connect(Socket(), &QObject::destroyed, latch.Context(), [&latch] { latch.Fire(Ended); });
    const QPointer<ProxmoxConsoleSession> alive(this);
    const int code = co_await latch.WaitAsync(token);
    if (!alive) {
        co_return false; // the caller sees that the session is gone
    }
    if (code == Async::EventLatch::Canceled) {
        throw Async::OperationCanceledError();
    }
    co_return LoginReplySeen();
}

void ProxmoxConsoleSession::OnFrame(const QByteArray& frame)
{
    if (m_loginReply == LoginReply::Awaited) {
        m_loginReply = LoginReply::FrameSeen;
        m_firstFrame = frame.left(HandshakeReplyLimit);
    }
}

// ---- Terminal ----

QCoro::Task<VncConnectResult> InteractiveTermProxySession::ConnectAsync(QString baseUrl, ProxmoxTermProxyTicket ticket,
                                                                        std::optional<QString> pinnedFingerprint,
                                                                        Async::CancellationToken token)
{
    if (ticket.Node.isEmpty() || ticket.Ticket.isEmpty()) {
        throw ArgumentError(FailureKind::ProtocolError, QStringLiteral("The terminal ticket names no node or ticket."),
                            UserText::Reason("proxmox.reply.terminalTicketIncomplete"));
    }
    const QUrl address =
        ConsoleAddress(baseUrl, ticket.Node, QStringLiteral("lxc"), ticket.VmId, ticket.Port, ticket.Ticket);
    if (auto opened = co_await OpenConsoleAsync(address, ticket.PveAuthCookie, pinnedFingerprint, true, token);
        !opened) {
        co_return opened;
    }
    // The terminal proxy's login line, then its one-word verdict.
    Socket()->sendTextMessage(ticket.User + QLatin1Char(':') + ticket.Ticket + QLatin1Char('\n'));
    const QPointer<ProxmoxConsoleSession> alive(this);
    bool answered = false;
    std::optional<Failure> canceled;
    try {
        answered = co_await WaitForFirstFrameAsync(token);
    } catch (const Async::OperationCanceledError& error) {
        canceled = Failure(FailureKind::Cancelled, error.Message(), std::nullopt, FailureStage::Login);
    }
    if (canceled) {
        Fail();
        co_return Core::Fail(std::move(*canceled));
    }
    if (!alive) {
        co_return Core::Fail(
            Failure(FailureKind::Cancelled, ProxmoxTexts::ConsoleSessionGone(), std::nullopt, FailureStage::Login));
    }
    const QString reply = answered ? QString::fromUtf8(FirstFrame()) : QString();
    if (!reply.contains(TaskSuccessWord)) {
        Fail();
        co_return Core::Fail(Failure(FailureKind::LoginRefused, ProxmoxTexts::ConsoleLoginFailed(reply), std::nullopt,
                                     FailureStage::Login));
    }
    StartRelay();
    co_return VncConnectResult{};
}

void InteractiveTermProxySession::Write(const QByteArray& data)
{
    if (!IsOpen()) {
        return;
    }
    Socket()->sendTextMessage(QStringLiteral("0:%1:").arg(data.size()) + QString::fromUtf8(data));
}

void InteractiveTermProxySession::Resize(int columns, int rows)
{
    if (!IsOpen()) {
        return;
    }
    Socket()->sendTextMessage(QStringLiteral("1:%1:%2:").arg(columns).arg(rows));
}

// ---- VNC ----

QCoro::Task<VncConnectResult> InteractiveVncSession::ConnectAsync(QString baseUrl, ProxmoxVncTicket ticket,
                                                                  std::optional<QString> pinnedFingerprint,
                                                                  Async::CancellationToken token)
{
    if (ticket.Node.isEmpty() || ticket.Ticket.isEmpty()) {
        throw ArgumentError(FailureKind::ProtocolError, QStringLiteral("The VNC ticket names no node or ticket."),
                            UserText::Reason("proxmox.reply.vncTicketIncomplete"));
    }
    const QUrl address =
        ConsoleAddress(baseUrl, ticket.Node, QStringLiteral("qemu"), ticket.VmId, ticket.Port, ticket.Ticket);
    if (auto opened = co_await OpenConsoleAsync(address, ticket.PveAuthCookie, pinnedFingerprint, false, token);
        !opened) {
        co_return opened;
    }
    // No message of our own: the first bytes belong to the RFB conversation.
    StartRelay();
    co_return VncConnectResult{};
}

QCoro::Task<> InteractiveVncSession::SendAsync(QByteArray bytes, Async::CancellationToken token)
{
    token.ThrowIfCancellationRequested();
    Write(bytes);
    co_return;
}

void InteractiveVncSession::Write(const QByteArray& data)
{
    if (IsOpen()) {
        Socket()->sendBinaryMessage(data);
    }
}

void InteractiveVncSession::Resize(int, int) {}

} // namespace Tollgard::Core::Proxmox
