#include "core/tls/ConsoleWebSocket.h"

#include "core/async/EventLatch.h"
#include "core/common/Errors.h"
#include "core/tls/TlsPinCheck.h"

#include <QPointer>
#include <QWebSocket>

namespace Tollgard::Core::Tls {

namespace {

enum LatchCode { Opened = 1, Ended = 2 };

} // namespace

ConsoleWebSocket::ConsoleWebSocket() = default;

ConsoleWebSocket::~ConsoleWebSocket()
{
    Discard();
}

void ConsoleWebSocket::PrepareSocket(QWebSocket*) {}

bool ConsoleWebSocket::ShouldRelay(const QByteArray&)
{
    return true;
}

bool ConsoleWebSocket::IsOpen() const
{
    return m_socket && CurrentState() == State::Open && m_socket->state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<std::optional<ConsoleWebSocket::OpenFailure>> ConsoleWebSocket::OpenAsync(
    QNetworkRequest request, QWebSocketHandshakeOptions options, std::optional<QString> pin,
    Async::CancellationToken token)
{
    if (m_socket || CurrentState() != State::Idle) {
        throw InvalidOperationError(QStringLiteral("A console session connects once."));
    }
    SetState(State::Connecting);
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_pinCheck = std::make_unique<TlsPinCheck>(std::move(pin));
    m_pinCheck->Attach(m_socket);

    // Connected before opening: nothing the peer sends is missed.
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, &ConsoleWebSocket::OnMessage);
    connect(m_socket, &QWebSocket::textMessageReceived, this,
            [this](const QString& message) { OnMessage(message.toUtf8()); });
    connect(m_socket, &QWebSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState) {
            OnDisconnected();
        }
    });
    PrepareSocket(m_socket);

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
    // The owner may destroy the console while this waits (its page went
    // away): the socket dies with it, and this must not touch it on waking.
    connect(m_socket, &QObject::destroyed, opened.Context(), [&opened] { opened.Fire(Ended); });
    const QPointer<ConsoleWebSocket> alive(this);
    m_socket->open(request, options);
    const int code = co_await opened.WaitAsync(token);
    if (!alive) {
        co_return OpenFailure{QString(), std::nullopt, false, true};
    }
    if (code == Opened && !m_peerGone) {
        co_return std::nullopt;
    }

    OpenFailure failure{m_socket->errorString(), m_pinCheck->ObservedMismatch(), false, false};
    if (code == Async::EventLatch::Canceled) {
        failure.Message = Async::OperationCanceledError().Message();
        failure.Canceled = true;
    }
    Fail();
    co_return failure;
}

void ConsoleWebSocket::OnMessage(const QByteArray& message)
{
    if (CurrentState() == State::Closed || !ShouldRelay(message)) {
        return;
    }
    if (m_held) {
        m_held->append(message);
    } else {
        emit dataReceived(message);
    }
}

void ConsoleWebSocket::OnDisconnected()
{
    if (m_peerGone) {
        return;
    }
    m_peerGone = true;
    if (!m_held) {
        SetState(State::Closed);
    }
}

void ConsoleWebSocket::StartRelay()
{
    // Queued before the state is announced: a handler may destroy the
    // console, and then the queued call goes with it.
    QMetaObject::invokeMethod(this, &ConsoleWebSocket::FlushPending, Qt::QueuedConnection);
    SetState(State::Open);
}

void ConsoleWebSocket::FlushPending()
{
    if (CurrentState() == State::Closed || !m_held) {
        return;
    }
    const QList<QByteArray> held = std::move(*m_held);
    m_held.reset();
    const QPointer<ConsoleWebSocket> alive(this); // a handler may destroy the console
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

void ConsoleWebSocket::Discard()
{
    if (!m_socket) {
        return;
    }
    // The owner may destroy the console from a handler that the socket's own
    // signal called: the socket goes on with that signal, so it dies later,
    // from the event loop.
    QWebSocket* socket = std::exchange(m_socket, nullptr);
    socket->disconnect(this);
    socket->abort();
    socket->setParent(nullptr);
    socket->deleteLater();
    if (m_held) {
        m_held->clear();
    }
}

void ConsoleWebSocket::Fail()
{
    Discard();
    SetState(State::Closed);
}

void ConsoleWebSocket::Dispose()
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

} // namespace Tollgard::Core::Tls
