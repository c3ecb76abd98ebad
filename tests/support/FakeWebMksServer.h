#pragma once

#include "tests/support/TestPki.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWebSocketServer>

#include <functional>

class QWebSocket;

namespace Tollgard::Tests {

// A stand-in for an ESXi host's WebMKS console endpoint: a WebSocket server
// over TLS on loopback that takes only the path /ticket/{ticket} with a
// ticket it was told about and the "binary" sub-protocol; anything else is
// logged as a problem and closed. What the client sends is logged whole, in
// order; the test's script answers.
class FakeWebMksServer : public QObject {
    Q_OBJECT
public:
    // Called once when a console opens, with the server's side of it.
    using Script = std::function<void(QWebSocket& console)>;

    FakeWebMksServer(const TestIdentity& identity, QByteArray expectedPath);
    ~FakeWebMksServer() override;

    quint16 Port() const { return m_server.serverPort(); }
    void SetScript(Script script) { m_script = std::move(script); }
    // Relays each console to its own TCP connection to the port (a VNC
    // server, as the host's console carries the machine's screen), bytes
    // both ways; either side's end ends the other.
    void RelayTo(quint16 port);

    // Messages the client sent, whole (binary and text alike).
    QList<QByteArray> Received;
    QStringList Problems;
    int ConsolesOpened = 0;
    QPointer<QWebSocket> Console;

private:
    QWebSocketServer m_server;
    QByteArray m_expectedPath;
    Script m_script;
};

} // namespace Tollgard::Tests
