#include "core/tls/ConsoleWebSocket.h"

#include "core/async/EventLatch.h"
#include "core/common/Errors.h"
#include "core/http/TlsFailure.h"
#include "core/tls/TlsLog.h"
#include "core/tls/TlsPinCheck.h"

#include <QAbstractSocket>
#include <QPointer>
#include <QWebSocket>

#include <algorithm>

namespace Tollgard::Core::Tls {

namespace {

enum LatchCode { Opened = 1, Ended = 2 };

// With flow control, the kernel's receive buffer is kept to this, so that
// what one read brings in (and the WebSocket then relays at once) stays
// near the high mark; loopback and fast links would otherwise grow it to
// megabytes.
constexpr int FlowControlReceiveBuffer = 256 * 1024;
// What the connection's own buffer takes while reading is paused.
constexpr qint64 PausedReadBuffer = 64 * 1024;

} // namespace

ConsoleWebSocket::ConsoleWebSocket() = default;

ConsoleWebSocket::~ConsoleWebSocket() { Discard(); }

void ConsoleWebSocket::PrepareSocket(QWebSocket*) {}

bool ConsoleWebSocket::ShouldRelay(const QByteArray&) { return true; }

bool ConsoleWebSocket::IsOpen() const
{
    return m_socket && CurrentState() == State::Open && m_socket->state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<ConsoleWebSocket::OpenResult> ConsoleWebSocket::OpenAsync(QNetworkRequest request,
                                                                      QWebSocketHandshakeOptions options,
                                                                      std::optional<QString> pin,
                                                                      Async::CancellationToken token)
{
    if (m_socket || CurrentState() != State::Idle) {
        // A caller's fault, never shown: a console makes a new session for each attempt.
        throw InvalidOperationError(FailureKind::Failed, QStringLiteral("A console session connects once."));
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
        co_return OpenResult{std::nullopt, true,
                             Core::Fail(Failure(FailureKind::Cancelled, {}, std::nullopt, FailureStage::Connect))};
    }
    if (code == Opened && !m_peerGone) {
        if (m_highWatermark > 0) {
            if (QAbstractSocket* transport = Transport()) {
                transport->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, FlowControlReceiveBuffer);
            } else {
                qCWarning(tlsLog) << "console socket: no connection to pause; reading is not flow-controlled";
            }
        }
        co_return OpenResult{};
    }

    const std::optional<QString> presented = m_pinCheck->ObservedMismatch();
    Failure failure(KindOfSocketError(m_socket->error()), m_socket->errorString(), std::nullopt, FailureStage::Connect);
    if (code == Async::EventLatch::Canceled) {
        failure.Message = Async::OperationCanceledError().Message();
        failure.Kind = FailureKind::Cancelled;
    } else if (presented) {
        failure.Kind = FailureKind::IdentityChanged;
        failure.Stage = FailureStage::Identity;
    } else if (m_socket->error() == QAbstractSocket::SslHandshakeFailedError) {
        const Core::Failure tls = Http::TlsFailureOfHandshakeMessage(failure.Message);
        failure.Kind = tls.Kind;
        failure.Statement = tls.Statement;
    }
    Fail();
    co_return OpenResult{presented, false, Core::Fail(std::move(failure))};
}

void ConsoleWebSocket::OnMessage(const QByteArray& message)
{
    if (CurrentState() == State::Closed || !ShouldRelay(message)) {
        return;
    }
    if (m_held) {
        m_held->append(message);
    } else {
        Relay(message);
    }
}

void ConsoleWebSocket::Relay(const QByteArray& message)
{
    // Counted first: a receiver may destroy the console.
    m_unacknowledged += message.size();
    if (m_highWatermark > 0 && !m_readingPaused && m_unacknowledged >= m_highWatermark) {
        PauseReading();
    }
    emit dataReceived(message);
}

void ConsoleWebSocket::EnableFlowControl(qint64 high, qint64 low)
{
    m_highWatermark = high;
    m_lowWatermark = std::min(low, high);
}

void ConsoleWebSocket::Acknowledge(qint64 bytes)
{
    if (bytes <= 0) {
        return;
    }
    m_unacknowledged = std::max<qint64>(0, m_unacknowledged - bytes);
    if (m_readingPaused && m_unacknowledged <= m_lowWatermark) {
        ResumeReading();
    }
}

QAbstractSocket* ConsoleWebSocket::Transport() const
{
    return m_socket ? m_socket->findChild<QAbstractSocket*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// QWebSocket has no pause: it reads its connection dry on every readyRead.
// So the connection's signals are held back from it, and the connection's
// buffer is bounded, so that the connection stops reading the network; the
// peer's further output then waits in the network, not here. Writes go on
// (they need no signal), so typed text still reaches the peer.
void ConsoleWebSocket::PauseReading()
{
    QAbstractSocket* transport = Transport();
    if (!transport || !IsOpen()) {
        return;
    }
    m_readingPaused = true;
    transport->setReadBufferSize(PausedReadBuffer);
    transport->blockSignals(true);
}

void ConsoleWebSocket::ResumeReading()
{
    m_readingPaused = false;
    QAbstractSocket* transport = Transport();
    if (!transport) {
        return;
    }
    // An unbounded buffer turns the connection's reading back on.
    transport->setReadBufferSize(0);
    // A connection that ended while paused said so to nobody: QWebSocket
    // hears it again, after what arrived before the end.
    const bool endedWhilePaused = transport->state() != QAbstractSocket::ConnectedState;
    transport->blockSignals(false);
    QMetaObject::invokeMethod(
        transport,
        [transport, endedWhilePaused] {
            emit transport->readyRead();
            if (endedWhilePaused) {
                emit transport->readChannelFinished();
                emit transport->stateChanged(QAbstractSocket::UnconnectedState);
                emit transport->disconnected();
            }
        },
        Qt::QueuedConnection);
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
        Relay(message);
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
