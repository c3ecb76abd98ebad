#pragma once

#include "core/console/ConsoleSession.h"
#include "core/ssh/SshEndpointOperations.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

namespace Tollgard::Core::Ssh {

// The back end of an SSH terminal: connects through the connector like every
// other SSH operation (before-connect hook, stored credential, pinned host key), opens a shell on a
// pseudo-terminal, forwards what the host sends as raw bytes and sends typed
// text and size changes back.
//
// After the connect, one I/O thread of the session's own makes every libssh
// call: it opens the shell, waits for data and for queued writes and resizes
// at once, and raises dataReceived and the change to Open and to Closed.
// Those signals come from that thread; receivers in other threads get them
// queued. Closed is announced once: when the connect fails, or when the host
// ends the shell or the connection drops (not when the session is disposed).
// Call the methods from one thread (the page's).
class InteractiveSshSession final : public Console::ConsoleSession {
    Q_OBJECT

public:
    // What the shell channel announces; xterm.js understands xterm's sequences.
    static constexpr const char* TerminalType = "xterm-256color";

    explicit InteractiveSshSession(ISshConnector& connector, QObject* parent = nullptr);
    ~InteractiveSshSession() override;

    // Connects and opens the shell with the given size. Connection failures
    // (unreachable, authentication, host-key mismatch) come back as the
    // result; configuration faults, a failure to open the shell and the
    // caller's cancellation are raised.
    // One connection per session: a second call raises InvalidOperationError.
    // The connection's Client belongs to the I/O thread from then on: read
    // whether it connected, or its failure, never call the client.
    QCoro::Task<SshConnectResult> ConnectAsync(Endpoints::EndpointConfig endpoint, int columns, int rows,
                                               Async::CancellationToken token);

    // Queued to the I/O thread; no effect unless the shell is open.
    void Write(const QByteArray& data) override;
    void Resize(int columns, int rows) override;

    // Flow control for a reader that draws the output more slowly than it can
    // arrive (a terminal in a web view): once `high` bytes were raised and not
    // yet acknowledged, reading from the host pauses (typed text still goes
    // out) until acknowledgements bring the count down to `low`. Off unless
    // enabled; call before ConnectAsync.
    void EnableFlowControl(qint64 high, qint64 low);
    // The reader has finished with this many bytes of earlier DataReceived.
    void Acknowledge(qint64 bytes) override;

    // Closes the shell and the connection and waits for the I/O thread to
    // end; no signal comes after it returns. Calling it again does nothing.
    void Dispose() override;

private:
    struct Io;
    class ShellOpening;

    static void RunIo(const std::shared_ptr<Io>& io);
    void Enqueue(int kind, QByteArray bytes, int columns, int rows);

    ISshConnector& m_connector;
    std::shared_ptr<Io> m_io;
    qint64 m_highWatermark = 0;
    qint64 m_lowWatermark = 0;
    // Shared with a pending ConnectAsync, which may outlive the session.
    std::shared_ptr<bool> m_disposed = std::make_shared<bool>(false);
};

} // namespace Tollgard::Core::Ssh
