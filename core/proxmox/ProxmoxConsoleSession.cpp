#include "core/proxmox/ProxmoxConsoleSession.h"

#include "core/async/EventLatch.h"
#include "core/common/Errors.h"
#include "core/common/PinMismatchMessage.h"
#include "core/proxmox/ProxmoxHttpClient.h"
#include "core/proxmox/ProxmoxTexts.h"
#include "core/proxmox/ProxmoxWords.h"
#include "core/tls/TlsPinCheck.h"
#include "core/tls/TlsTexts.h"

#include <QNetworkRequest>
#include <QPointer>
#include <QWebSocket>

namespace Tollgard::Core::Proxmox {

namespace {

enum LatchCode { Opened = 1, Ended = 2, FrameArrived = 3 };

// The handshake reply is judged by this much of its first frame.
constexpr qsizetype HandshakeReplyLimit = 256;

} // namespace

ProxmoxConsoleSession::ProxmoxConsoleSession() = default;

ProxmoxConsoleSession::~ProxmoxConsoleSession()
{
    if (m_socket) {
        // The owner may destroy the session from a handler that the socket's
        // own signal called: the socket goes on with that signal, so it dies
        // later, from the event loop.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->setParent(nullptr);
        m_socket->deleteLater();
    }
}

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
    return QUrl(address.toString(QUrl::FullyEncoded) + QLatin1Char('/') + ProxmoxWire::NodesPrefix
                    + EscapeDataString(node) + QLatin1Char('/') + kind + QLatin1Char('/') + QString::number(vmId)
                    + QStringLiteral("/vncwebsocket?port=") + QString::number(proxyPort)
                    + QStringLiteral("&vncticket=") + EscapeDataString(ticket),
                QUrl::StrictMode);
}

bool ProxmoxConsoleSession::IsOpen() const
{
    return m_socket && CurrentState() == State::Open && m_socket->state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<std::optional<VncConnectResult>> ProxmoxConsoleSession::OpenAsync(QUrl address, QString authCookie,
                                                                              std::optional<QString> pin,
                                                                              bool judgeFirstFrame,
                                                                              Async::CancellationToken token)
{
    if (m_socket || CurrentState() != State::Idle) {
        throw InvalidOperationError(QStringLiteral("A console session connects once."));
    }
    SetState(State::Connecting);
    m_loginReply = judgeFirstFrame ? LoginReply::Awaited : LoginReply::NotExpected;
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_pinCheck = std::make_unique<Tls::TlsPinCheck>(pin);
    m_pinCheck->Attach(m_socket);

    // Connected before opening: nothing the node sends is missed.
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, &ProxmoxConsoleSession::OnMessage);
    connect(m_socket, &QWebSocket::textMessageReceived, this,
            [this](const QString& message) { OnMessage(message.toUtf8()); });
    if (judgeFirstFrame) {
        connect(m_socket, &QWebSocket::binaryFrameReceived, this,
                [this](const QByteArray& frame, bool) { OnFrame(frame); });
        connect(m_socket, &QWebSocket::textFrameReceived, this,
                [this](const QString& frame, bool) { OnFrame(frame.toUtf8()); });
    }
    connect(m_socket, &QWebSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState) {
            OnDisconnected();
        }
    });

    QNetworkRequest request(address);
    request.setRawHeader(QByteArray(ProxmoxWire::CookieHeader.data(), ProxmoxWire::CookieHeader.size()),
                         AuthCookieValue(ProxmoxWire::PveAuthCookie, authCookie));

    Async::EventLatch opened;
    connect(m_socket, &QWebSocket::connected, opened.Context(), [&opened] { opened.Fire(Opened); });
    connect(m_socket, &QWebSocket::stateChanged, opened.Context(), [&opened](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState) {
            opened.Fire(Ended);
        }
    });
    // A refused upgrade (a 401, a wrong accept key) is an error while the
    // socket still looks connected.
    connect(m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), opened.Context(),
            [&opened](QAbstractSocket::SocketError) { opened.Fire(Ended); });
    // The owner may destroy the session while this waits (its page went
    // away): the socket dies with it, and this must not touch it on waking.
    connect(m_socket, &QObject::destroyed, opened.Context(), [&opened] { opened.Fire(Ended); });
    const QPointer<ProxmoxConsoleSession> alive(this);
    m_socket->open(request);
    const int code = co_await opened.WaitAsync(token);
    if (!alive) {
        co_return VncConnectResult::Failed(ProxmoxTexts::ConsoleSessionGone());
    }
    if (code == Opened && !m_peerGone) {
        co_return std::nullopt;
    }

    const QString message = m_socket->errorString();
    const std::optional<QString> observed = m_pinCheck->ObservedMismatch();
    VncConnectResult failed = VncConnectResult::Failed(message);
    if (observed) {
        const QString presented = *observed == Tls::TlsTexts::Placeholder() ? QString() : *observed;
        failed = VncConnectResult::CertMismatch(PinMismatchMessage(pin.value_or(QString()), *observed), presented);
    } else if (code == Async::EventLatch::Canceled) {
        // The consoles report the caller's cancel of their connect as a failed result.
        failed = VncConnectResult::Failed(Async::OperationCanceledError().Message());
    }
    Fail();
    co_return failed;
}

QCoro::Task<bool> ProxmoxConsoleSession::WaitForFirstFrameAsync(Async::CancellationToken token)
{
    if (m_loginReply == LoginReply::FrameSeen || m_loginReply == LoginReply::Consumed) {
        co_return true;
    }
    if (m_peerGone) {
        co_return false;
    }
    Async::EventLatch latch;
    m_waitContext = latch.Context();
    connect(m_socket, &QWebSocket::textFrameReceived, latch.Context(), [&latch] { latch.Fire(FrameArrived); });
    connect(m_socket, &QWebSocket::binaryFrameReceived, latch.Context(), [&latch] { latch.Fire(FrameArrived); });
    connect(m_socket, &QWebSocket::stateChanged, latch.Context(), [&latch](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState) {
            latch.Fire(Ended);
        }
    });
    connect(m_socket, &QObject::destroyed, latch.Context(), [&latch] { latch.Fire(Ended); });
    const QPointer<ProxmoxConsoleSession> alive(this);
    const int code = co_await latch.WaitAsync(token);
    if (!alive) {
        co_return false; // the caller sees that the session is gone
    }
    m_waitContext = nullptr;
    if (code == Async::EventLatch::Canceled) {
        throw Async::OperationCanceledError();
    }
    co_return m_loginReply == LoginReply::FrameSeen || m_loginReply == LoginReply::Consumed;
}

void ProxmoxConsoleSession::OnFrame(const QByteArray& frame)
{
    if (m_loginReply == LoginReply::Awaited) {
        m_loginReply = LoginReply::FrameSeen;
        m_firstFrame = frame.left(HandshakeReplyLimit);
    }
}

void ProxmoxConsoleSession::OnMessage(const QByteArray& message)
{
    if (CurrentState() == State::Closed) {
        return;
    }
    if (m_loginReply == LoginReply::Awaited || m_loginReply == LoginReply::FrameSeen) {
        m_loginReply = LoginReply::Consumed; // the login reply
        return;
    }
    if (m_held) {
        m_held->append(message);
    } else {
        emit dataReceived(message);
    }
}

void ProxmoxConsoleSession::OnDisconnected()
{
    if (m_peerGone) {
        return;
    }
    m_peerGone = true;
    if (!m_held) {
        SetState(State::Closed);
    }
}

void ProxmoxConsoleSession::StartRelay()
{
    // After ConnectAsync has returned to its caller, in arrival order. Queued
    // before the state is announced: a handler may destroy the session, and
    // then the queued call goes with it.
    QMetaObject::invokeMethod(this, &ProxmoxConsoleSession::FlushPending, Qt::QueuedConnection);
    SetState(State::Open);
}

void ProxmoxConsoleSession::FlushPending()
{
    if (CurrentState() == State::Closed || !m_held) {
        return;
    }
    const QList<QByteArray> held = std::move(*m_held);
    m_held.reset();
    const QPointer<ProxmoxConsoleSession> alive(this); // a handler may destroy the session
    for (const QByteArray& message : held) {
        if (!alive || CurrentState() == State::Closed) {
            return;
        }
        emit dataReceived(message);
    }
    if (!alive) {
        return;
    }
    if (m_peerGone) {
        SetState(State::Closed);
    }
}

void ProxmoxConsoleSession::Discard()
{
    if (!m_socket) {
        return;
    }
    QWebSocket* socket = std::exchange(m_socket, nullptr);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (m_held) {
        m_held->clear();
    }
}

void ProxmoxConsoleSession::Fail()
{
    Discard();
    // Last: a handler may destroy the session.
    SetState(State::Closed);
}

void ProxmoxConsoleSession::Dispose()
{
    CloseSilently();
    if (m_held) {
        m_held->clear();
    }
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

// ---- Terminal ----

QCoro::Task<VncConnectResult> InteractiveTermProxySession::ConnectAsync(QString baseUrl,
                                                                        ProxmoxTermProxyTicket ticket,
                                                                        std::optional<QString> pinnedFingerprint,
                                                                        Async::CancellationToken token)
{
    if (ticket.Node.isEmpty() || ticket.Ticket.isEmpty()) {
        throw ArgumentError(QStringLiteral("The terminal ticket names no node or ticket."));
    }
    const QUrl address =
        ConsoleAddress(baseUrl, ticket.Node, QStringLiteral("lxc"), ticket.VmId, ticket.Port, ticket.Ticket);
    if (auto failed = co_await OpenAsync(address, ticket.PveAuthCookie, pinnedFingerprint, true, token)) {
        co_return *failed;
    }
    // The terminal proxy's login line, then its one-word verdict.
    Socket()->sendTextMessage(ticket.User + QLatin1Char(':') + ticket.Ticket + QLatin1Char('\n'));
    const QPointer<ProxmoxConsoleSession> alive(this);
    bool answered = false;
    std::optional<VncConnectResult> failed;
    try {
        answered = co_await WaitForFirstFrameAsync(token);
    } catch (const Async::OperationCanceledError& canceled) {
        failed = VncConnectResult::Failed(canceled.Message());
    }
    if (failed) {
        Fail();
        co_return *failed;
    }
    if (!alive) {
        co_return VncConnectResult::Failed(ProxmoxTexts::ConsoleSessionGone());
    }
    const QString reply = answered ? QString::fromUtf8(FirstFrame()) : QString();
    if (!reply.contains(TaskSuccessWord)) {
        VncConnectResult refused = VncConnectResult::Failed(ProxmoxTexts::ConsoleLoginFailed(reply));
        Fail();
        co_return refused;
    }
    StartRelay();
    co_return VncConnectResult::Ok();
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
        throw ArgumentError(QStringLiteral("The VNC ticket names no node or ticket."));
    }
    const QUrl address =
        ConsoleAddress(baseUrl, ticket.Node, QStringLiteral("qemu"), ticket.VmId, ticket.Port, ticket.Ticket);
    if (auto failed = co_await OpenAsync(address, ticket.PveAuthCookie, pinnedFingerprint, false, token)) {
        co_return *failed;
    }
    // No message of our own: the first bytes belong to the RFB conversation.
    StartRelay();
    co_return VncConnectResult::Ok();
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
