#pragma once

#include "tests/support/TestPki.h"

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;

namespace Tollgard::Tests {

// One request as the server read it. Header names are lower-cased.
struct ReceivedRequest {
    QByteArray Method;
    QByteArray Target;
    QMap<QByteArray, QByteArray> Headers;
    QHostAddress Peer;
    // As many bytes as Content-Length announced.
    QByteArray Body;
};

// What the server answers. A Delay holds the answer back (for time-outs).
struct ServerReply {
    int Status = 200;
    QByteArray Body;
    std::chrono::milliseconds Delay{0};
    // Sent after the server's own; a Content-Type here replaces the default.
    QList<QPair<QByteArray, QByteArray>> Headers;
};

// An HTTP/1.1 server in this process on a free port, plain or with TLS
// (Qt's QSslServer), for clients under test. It runs on the thread that made
// it: tests drive it by spinning that thread's event loop (Async::WaitFor).
// Every connection carries one request and is closed after the answer.
class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<ServerReply(const ReceivedRequest&)>;

    struct Options {
        // TLS identity; none serves plain HTTP.
        std::optional<TestIdentity> Identity;
        // Certificates sent after the server's own (intermediates).
        QList<QSslCertificate> Chain;
        QHostAddress Address = QHostAddress(QHostAddress::LocalHost);
    };

    explicit LocalHttpServer(const Options& options, Handler handler = {});
    ~LocalHttpServer() override;

    quint16 Port() const;
    // scheme://127.0.0.1:port + path
    QUrl Url(const QString& path = QStringLiteral("/")) const;
    void SetHandler(Handler handler) { m_handler = std::move(handler); }
    // Presents another certificate from the next TLS connection on (a server
    // whose certificate changed between two requests).
    void ReplaceIdentity(const TestIdentity& identity);

    const QList<ReceivedRequest>& Requests() const { return m_requests; }
    // Every byte any client sent after its connection was set up (after the
    // TLS handshake for HTTPS), whether or not it formed a request.
    qint64 BytesReceived() const { return m_bytesReceived; }
    // Connections that got through the TLS handshake (or TCP accept for HTTP).
    int ConnectionsAccepted() const { return m_connectionsAccepted; }

private:
    void OnPendingConnection();
    void OnReadyRead(QTcpSocket* socket);
    void Answer(QTcpSocket* socket, const ServerReply& reply);

    std::unique_ptr<QTcpServer> m_server;
    Handler m_handler;
    QList<ReceivedRequest> m_requests;
    QMap<QTcpSocket*, QByteArray> m_buffers;
    qint64 m_bytesReceived = 0;
    int m_connectionsAccepted = 0;
    bool m_tls = false;
};

// A TCP listener that accepts connections and then says nothing beyond an
// optional greeting: a TLS client waits in vain for the server's hello, or
// reads a plain-text banner (an SSH or SMTP service).
class SilentTcpServer : public QObject {
    Q_OBJECT
public:
    explicit SilentTcpServer(QByteArray greeting = {});
    quint16 Port() const { return m_server.serverPort(); }
    int ConnectionsAccepted() const { return m_accepted; }

private:
    QTcpServer m_server;
    int m_accepted = 0;
};

// A TCP listener that answers each message a client sends with the next of
// its replies and hangs up after the last: a peer whose answer is not the
// protocol's (plain text where TLS belongs), or that hangs up on the first
// message (an empty reply).
class ScriptedTcpServer : public QObject {
    Q_OBJECT
public:
    explicit ScriptedTcpServer(QList<QByteArray> replies);
    quint16 Port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    QList<QByteArray> m_replies;
};

// Makes the process trust one more certificate authority (added to Qt's
// default TLS configuration, which ordinary validation uses) for as long as
// the scope lives.
class ScopedTrustedAuthority {
public:
    explicit ScopedTrustedAuthority(const QSslCertificate& authority);
    ~ScopedTrustedAuthority();
    ScopedTrustedAuthority(const ScopedTrustedAuthority&) = delete;
    ScopedTrustedAuthority& operator=(const ScopedTrustedAuthority&) = delete;

private:
    QSslConfiguration m_saved;
};

// A loopback port that was free a moment ago.
quint16 FreeLoopbackPort();

} // namespace Tollgard::Tests
