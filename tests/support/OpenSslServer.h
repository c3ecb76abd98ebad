#pragma once

#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestPki.h"

#include <QProcess>
#include <QString>

#include <memory>

namespace Tollgard::Tests {

// An `openssl s_server` on a free loopback port. With Www it answers every
// HTTP request with a status page; without it, it completes the handshake
// and then stays silent (it only prints what the client sends).
class OpenSslServer {
public:
    struct Options {
        TestIdentity Identity;
        // Extra certificates sent after the server's own (the intermediates).
        QList<TestIdentity> Chain;
        bool Www = false;
        // Further s_server options (a protocol version or cipher it is
        // limited to).
        QStringList Arguments;
    };

    explicit OpenSslServer(const Options& options);
    ~OpenSslServer();
    OpenSslServer(const OpenSslServer&) = delete;
    OpenSslServer& operator=(const OpenSslServer&) = delete;

    bool IsRunning() const;
    quint16 Port() const { return m_port; }
    // What the server printed so far (its log and the bytes a client sent).
    QByteArray Output();

private:
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QByteArray m_output;
};

} // namespace Tollgard::Tests
