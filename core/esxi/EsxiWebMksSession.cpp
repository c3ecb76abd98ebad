#include "core/esxi/EsxiWebMksSession.h"

#include "core/async/EventLatch.h"
#include "core/common/Errors.h"
#include "core/common/PinMismatchMessage.h"
#include "core/tls/TlsPinCheck.h"

#include <QPointer>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>

namespace Tollgard::Core::Esxi {

namespace {

enum OpenCode { Opened = 1, Ended = 2 };

QString ConnectFailed(const QString& reason, const QUrl& address)
{
    // Up to the port: the path holds the ticket.
    const QString where = address.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    return reason + QStringLiteral(" (console at ") + where + QStringLiteral(")");
}

} // namespace

EsxiWebMksSession::EsxiWebMksSession() = default;

EsxiWebMksSession::~EsxiWebMksSession()
{
    Discard();
}

QUrl EsxiWebMksSession::ConsoleAddress(const EsxiWebMksTicket& ticket)
{
    QUrl origin;
    origin.setScheme(QStringLiteral("wss"));
    origin.setHost(ticket.Host);
    origin.setPort(ticket.Port);
    const QUrl address(origin.toString(QUrl::FullyEncoded) + QStringLiteral("/ticket/")
                           + QString::fromLatin1(QUrl::toPercentEncoding(ticket.Ticket)),
                       QUrl::StrictMode);
    if (ticket.Host.isEmpty() || ticket.Ticket.isEmpty() || !address.isValid() || address.host().isEmpty()
        || ticket.Port < 1 || ticket.Port > 65535) {
        throw ArgumentError(QStringLiteral("The console ticket does not form a console address."));
    }
    return address;
}

bool EsxiWebMksSession::IsOpen() const
{
    return m_socket && !m_disposed && !m_disconnected && m_socket->state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<EsxiWebMksConnectResult> EsxiWebMksSession::ConnectAsync(EsxiWebMksTicket ticket,
                                                                     std::optional<QString> trustedFingerprint,
                                                                     Async::CancellationToken token)
{
    if (m_connectStarted) {
        throw InvalidOperationError(QStringLiteral("A console session connects once."));
    }
    m_connectStarted = true;
    const QUrl address = ConsoleAddress(ticket);

    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_pinCheck = std::make_unique<Tls::TlsPinCheck>(trustedFingerprint);
    m_pinCheck->Attach(m_socket);
    // Connected before opening, so nothing the host sends first is missed.
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, &EsxiWebMksSession::OnMessage);
    connect(m_socket, &QWebSocket::textMessageReceived, this,
            [this](const QString& message) { OnMessage(message.toUtf8()); });
    connect(m_socket, &QWebSocket::disconnected, this, &EsxiWebMksSession::OnDisconnected);

    Async::EventLatch latch;
    connect(m_socket, &QWebSocket::connected, latch.Context(), [&latch] { latch.Fire(Opened); });
    connect(m_socket, &QWebSocket::disconnected, latch.Context(), [&latch] { latch.Fire(Ended); });
    // A refused upgrade is an error while the socket still looks connected.
    connect(m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), latch.Context(),
            [&latch](QAbstractSocket::SocketError) { latch.Fire(Ended); });
    connect(m_socket, &QObject::destroyed, latch.Context(), [&latch] { latch.Fire(Ended); });

    QWebSocketHandshakeOptions options;
    options.setSubprotocols({SubProtocol()});
    const QPointer<EsxiWebMksSession> alive(this);
    m_socket->open(QNetworkRequest(address), options);
    const int code = co_await latch.WaitAsync(token);
    if (!alive) {
        co_return EsxiWebMksConnectResult::Failed(ConnectFailed(QStringLiteral("The console was closed"), address));
    }
    if (code == Opened) {
        // A host that closed right after the upgrade still gets its messages
        // delivered, then Closed.
        StartRelay();
        co_return EsxiWebMksConnectResult::Ok();
    }

    const QString reason = code == Async::EventLatch::Canceled ? Async::OperationCanceledError().Message()
                                                                : m_socket->errorString();
    const std::optional<QString> presented = m_pinCheck->ObservedMismatch();
    Discard();
    if (presented) {
        co_return EsxiWebMksConnectResult::CertMismatch(
            PinMismatchMessage(trustedFingerprint.value_or(QString()), *presented));
    }
    co_return EsxiWebMksConnectResult::Failed(ConnectFailed(reason, address));
}

QCoro::Task<> EsxiWebMksSession::SendAsync(QByteArray bytes, Async::CancellationToken token)
{
    token.ThrowIfCancellationRequested();
    if (!IsOpen()) {
        co_return;
    }
    // Qt writes each message whole into the socket's buffer at once, so
    // overlapping sends leave in call order.
    if (m_socket->sendBinaryMessage(bytes) != bytes.size()) {
        throw InvalidOperationError(QStringLiteral("The console connection did not take the message: ")
                                    + m_socket->errorString());
    }
}

void EsxiWebMksSession::OnMessage(const QByteArray& message)
{
    if (m_disposed) {
        return;
    }
    if (!m_relaying) {
        m_pending.append(message);
        return;
    }
    emit DataReceived(message);
}

void EsxiWebMksSession::OnDisconnected()
{
    if (m_disconnected) {
        return;
    }
    m_disconnected = true;
    if (m_relaying && !m_disposed && !m_closedRaised) {
        m_closedRaised = true;
        emit Closed();
    }
}

void EsxiWebMksSession::StartRelay()
{
    // After ConnectAsync has returned to its caller, in arrival order.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_disposed) {
                return;
            }
            m_relaying = true;
            const QPointer<EsxiWebMksSession> alive(this); // a handler may destroy the session
            for (const QByteArray& message : std::exchange(m_pending, {})) {
                if (!alive || m_disposed) {
                    return;
                }
                emit DataReceived(message);
            }
            if (alive && m_disconnected && !m_disposed && !m_closedRaised) {
                m_closedRaised = true;
                emit Closed();
            }
        },
        Qt::QueuedConnection);
}

void EsxiWebMksSession::Discard()
{
    if (!m_socket) {
        return;
    }
    // The socket may be inside one of its own signals (the owner destroys the
    // session from a handler): it dies later, from the event loop.
    QWebSocket* socket = std::exchange(m_socket, nullptr);
    socket->disconnect(this);
    socket->abort();
    socket->setParent(nullptr);
    socket->deleteLater();
    m_pending.clear();
}

void EsxiWebMksSession::Dispose()
{
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    m_pending.clear();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

} // namespace Tollgard::Core::Esxi
