#pragma once

#include "tests/support/FakeProxmoxServer.h"
#include "tests/support/PtyShell.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class QTcpSocket;

namespace Tollgard::Tests {

// What sits behind a Proxmox VE node's console WebSocket, for the fake node:
// the scripts below serve its consoles. Each takes the node's consoleEnded
// to end what it started for a console.

// The terminal proxy a node starts for a container's console. It reads the
// stream as the proxy does, whatever the WebSocket's message boundaries: the
// login line (user:ticket and a newline), answered with OK, or the console
// closed for any other; then input 0:<byte count>:<bytes>, size
// 1:<columns>:<rows>: and ping 2, into a real shell on a pseudo-terminal
// (one per console, started after the login), whose output goes back raw
// in binary messages, read no faster than the socket sends them. Anything
// else in the stream is a problem: it is logged and the console closed. The
// shell's end closes the console; the console's end kills the shell.
class TermProxyShell : public QObject {
    Q_OBJECT
public:
    TermProxyShell(FakeProxmoxServer& server, QString user, QString ticket, PtyShell::Options options = {});
    ~TermProxyShell() override;

    // Serves every console of the server.
    void Attach();
    // The script for one console, for a server whose script also serves others.
    void Handle(FakeProxmoxServer::Console& console, const QByteArray& message, bool opened);

    // Pids of every shell started, in order; shells not yet ended.
    QList<qint64> ShellPids;
    int RunningShells() const;
    // Framing faults and refused logins, described.
    QStringList Problems;
    QList<QSize> Resizes;
    int Pings = 0;

private:
    struct Link;
    void Process(Link& link);
    void Refuse(Link& link, const QString& problem);
    void OnConsoleEnded(const FakeProxmoxServer::Console* console);

    FakeProxmoxServer& m_server;
    QByteArray m_login;
    PtyShell::Options m_options;
    QHash<const FakeProxmoxServer::Console*, std::shared_ptr<Link>> m_links;
};

// The VNC server of a virtual machine behind the node's console WebSocket:
// each console gets its own TCP connection to the port, bytes relayed both
// ways, and either side's end ends the other.
class ConsoleTcpRelay : public QObject {
    Q_OBJECT
public:
    ConsoleTcpRelay(FakeProxmoxServer& server, quint16 port);
    ~ConsoleTcpRelay() override;

    void Attach();
    void Handle(FakeProxmoxServer::Console& console, const QByteArray& message, bool opened);

    // Bytes relayed from the TCP peer to the consoles.
    qint64 BytesRelayed = 0;

private:
    FakeProxmoxServer& m_server;
    quint16 m_port;
    QHash<const FakeProxmoxServer::Console*, QTcpSocket*> m_sockets;
};

} // namespace Tollgard::Tests
