#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace Tollgard::Tests {

// Starts a peer server (sshd, smbd) as a child that ends with the test
// process, its standard output and error appended to a log file, and waits
// until `ready`, given the child's pid, says it serves. Returns its pid, or 0
// when it exited or did not get ready in time (it is then stopped). With
// ownProcessGroup the child leads a process group of its own, for servers that
// signal their whole group.
qint64 StartPeerProcess(const QString& program, const QStringList& arguments, const QString& logPath,
                        bool ownProcessGroup, const std::function<bool(qint64 pid)>& ready,
                        std::chrono::milliseconds limit);

// True when the process itself holds a TCP socket listening on the port. A
// port that merely accepts proves nothing: on a busy machine another test's
// server can take the port between its choice and the peer's bind, and the
// peer then fails to bind while the other one answers in its place.
bool ListensOn(qint64 pid, int port);

// Ends a child started above by its pid (SIGTERM) and reaps it; 0 is ignored.
void StopPeerProcess(qint64 pid);

// The processes a peer server (by its pid) forked to serve its clients: its
// descendants holding an established TCP connection on the local port, the
// listener itself left out. Killed, they drop their client's session.
QList<qint64> ProcessesServing(qint64 serverPid, int port);

} // namespace Tollgard::Tests
