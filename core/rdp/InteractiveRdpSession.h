#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/Result.h"
#include "core/console/ConsoleSession.h"
#include "core/rdp/CredSspRelayWatch.h"
#include "core/rdp/RdpConnection.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Tollgard::Core::Rdp {

// The RDCleanPath response for the client, or why the start-up failed (a
// certificate other than the pinned one: IdentityChanged at the identity,
// the pin and the one presented in its statement).
using RdpHandshakeResult = Result<QByteArray>;

// The gateway of the web RDP client on the RDP console page, inside the
// application. The client's first message is an RDCleanPath request; the
// session connects, runs the start-up up to TLS (on the Hyper-V path also
// CredSSP), checks the certificate against the pin, answers with the
// RDCleanPath response and from then on relays bytes both ways.
//
// Ordinary path: the client's X.224 request and the server's confirm in the
// clear, then TLS; any CredSSP runs between client and server through the
// relay. Hyper-V path (a preconnection blob): the preconnection PDU, TLS at
// once, CredSSP with the given credentials, then the X.224 exchange inside
// TLS. The confirm tells the client that plain TLS was chosen, and its first
// message (the MCS Connect Initial) is rewritten once to match.
//
// As a console: Connecting during the start-up, Open while relaying (every
// chunk read from the server comes as dataReceived), Closed when the start-up
// failed, the server ended the stream or reading failed. Write sends a client
// message without waiting; Resize does nothing (the RDP client negotiates
// its own desktop size).
//
// Lives on one thread (the socket's); its signals come on it. The owner may
// dispose or destroy the session at any time, also during the start-up (which
// then ends as failed) and from inside its own signals; nothing is raised and
// nothing is written after that.
class InteractiveRdpSession : public Console::ConsoleSession {
    Q_OBJECT
public:
    using Log = std::function<void(const QString&)>;

    // The whole start-up, all steps together.
    static constexpr std::chrono::milliseconds HandshakeTimeout{12000};

    explicit InteractiveRdpSession(std::shared_ptr<IRdpConnectionFactory> factory, QObject* parent = nullptr);
    ~InteractiveRdpSession() override;

    // Runs once per session; a second call fails at once without connecting.
    // Failures, the deadline and cancellation are results, except a
    // destination that is not "host:port", which raises FormatError before
    // anything is connected.
    QCoro::Task<RdpHandshakeResult> PerformCleanPathHandshakeAsync(
        QByteArray request, std::optional<QString> pinnedFingerprint, Async::CancellationToken token, Log log = {},
        std::optional<QString> preconnectionBlob = std::nullopt, std::optional<QString> userName = std::nullopt,
        std::optional<QString> password = std::nullopt);

    // Writes one client message to the server. Calls go out in the order they
    // are made, each as it comes. Before a successful start-up and after
    // Dispose it writes nothing. A write error is logged and raised.
    QCoro::Task<> SendAsync(QByteArray data, Async::CancellationToken token);

    // SendAsync without waiting; a failure is logged and ends nowhere else.
    void Write(const QByteArray& data) override;
    void Resize(int columns, int rows) override;

    // One log line per relayed chunk and per write (on by default). An owner
    // that shows its log to someone turns it off; failures are still logged.
    void SetChunkTracing(bool on) { m_chunkTracing = on; }

    // Ends the start-up in progress or the relay and closes the connection.
    void Dispose() override;

    // Why the server ended the connection, when it did so refusing the login
    // that the client ran through the relay (a wrong password, an account
    // without the right); none for any other end.
    std::optional<Failure> LoginRefusal() const;

    // "host:port" at the last colon; the host keeps IPv6 brackets. Raises
    // FormatError without a colon or with a port that is not a decimal
    // 32-bit integer.
    static std::pair<QString, int32_t> ParseDestination(const QString& destination);

private:
    void WriteLog(const QString& line) const;
    // The server ended the relay: the login watch hears of it.
    void NoteServerClosed();
    // Reads from the server until the stream ends, the read fails or the
    // token fires. Holds the connection itself, so a session destroyed
    // meanwhile leaves nothing dangling; signals go out only while the
    // session is there.
    static QCoro::Task<> RunReceiveLoopAsync(std::shared_ptr<IRdpConnection> connection,
                                             QPointer<InteractiveRdpSession> session, Async::CancellationToken token,
                                             Log log, bool traceChunks);

    std::shared_ptr<IRdpConnectionFactory> m_factory;
    std::shared_ptr<IRdpConnection> m_connection;
    std::optional<Async::CancellationTokenSource> m_relayCancellation;
    Async::CancellationTokenSource m_lifetime;
    // The caller's log action, silenced by Dispose: the caller may be gone
    // when a start-up or a write that was in flight comes to an end.
    Log m_log;
    std::shared_ptr<std::atomic<bool>> m_logOpen = std::make_shared<std::atomic<bool>>(true);
    bool m_started = false;
    bool m_chunkTracing = true;
    bool m_disposed = false;
    bool m_preconnectionMode = false;
    bool m_firstMessagePatchPending = false;
    std::optional<CredSspRelayWatch> m_loginWatch;
};

} // namespace Tollgard::Core::Rdp
