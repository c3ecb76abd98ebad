#include "tests/support/LocalHttpServer.h"

#include "tests/support/HttpRequestHead.h"

#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

namespace Tollgard::Tests {

quint16 FreeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        ADD_FAILURE() << "no free loopback port";
        return 0;
    }
    return probe.serverPort();
}

LocalHttpServer::LocalHttpServer(const Options& options, Handler handler) : m_handler(std::move(handler))
{
    if (options.Identity) {
        auto server = std::make_unique<QSslServer>();
        auto configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(options.Identity->Certificate);
        configuration.setPrivateKey(options.Identity->Key);
        QList<QSslCertificate> chain{options.Identity->Certificate};
        chain += options.Chain;
        configuration.setLocalCertificateChain(chain);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(configuration);
        // Qt drops a client whose handshake takes over 5 s, which on a loaded
        // machine a client still starting up can: the client under test then
        // finds a connection closed under it.
        server->setHandshakeTimeout(60'000);
        m_server = std::move(server);
        m_tls = true;
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &LocalHttpServer::OnPendingConnection);
    if (!m_server->listen(options.Address, 0)) {
        ADD_FAILURE() << "local HTTP server cannot listen: " << m_server->errorString().toStdString();
    }
}

LocalHttpServer::~LocalHttpServer() = default;

void LocalHttpServer::ReplaceIdentity(const TestIdentity& identity)
{
    auto* server = qobject_cast<QSslServer*>(m_server.get());
    if (!server) {
        ADD_FAILURE() << "a plain HTTP server has no certificate";
        return;
    }
    auto configuration = server->sslConfiguration();
    configuration.setLocalCertificate(identity.Certificate);
    configuration.setPrivateKey(identity.Key);
    configuration.setLocalCertificateChain({identity.Certificate});
    server->setSslConfiguration(configuration);
}

quint16 LocalHttpServer::Port() const { return m_server->serverPort(); }

QUrl LocalHttpServer::Url(const QString& path) const
{
    QUrl url;
    url.setScheme(m_tls ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(Port());
    url.setPath(path);
    return url;
}

void LocalHttpServer::OnPendingConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        ++m_connectionsAccepted;
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0) {
            OnReadyRead(socket);
        }
    }
}

void LocalHttpServer::OnReadyRead(QTcpSocket* socket)
{
    const QByteArray data = socket->readAll();
    m_bytesReceived += data.size();
    QByteArray& buffer = m_buffers[socket];
    buffer += data;
    const std::optional<HttpRequestHead> head = ReadHttpRequestHead(buffer);
    if (!head) {
        return;
    }
    const qsizetype length = head->Headers.value("content-length", "0").toLongLong();
    if (buffer.size() < head->Size + length) {
        return;
    }
    const QByteArray body = buffer.mid(head->Size, length);
    buffer.clear();

    ReceivedRequest request;
    request.Peer = socket->peerAddress();
    request.Method = head->Method;
    request.Target = head->Target;
    request.Headers = head->Headers;
    request.Body = body;
    m_requests.append(request);

    const ServerReply reply = m_handler ? m_handler(request) : ServerReply{};
    if (reply.Delay.count() > 0) {
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(reply.Delay, this, [this, guarded, reply] {
            if (guarded) {
                Answer(guarded, reply);
            }
        });
    } else {
        Answer(socket, reply);
    }
}

void LocalHttpServer::Answer(QTcpSocket* socket, const ServerReply& reply)
{
    QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.Status) + " Status\r\n";
    const bool ownType = std::any_of(reply.Headers.begin(), reply.Headers.end(),
                                     [](const auto& h) { return h.first.toLower() == "content-type"; });
    if (!ownType) {
        response += "Content-Type: text/plain; charset=utf-8\r\n";
    }
    response += "Content-Length: " + QByteArray::number(reply.Body.size()) + "\r\n";
    response += "Connection: close\r\n";
    for (const auto& [name, value] : reply.Headers) {
        response += name + ": " + value + "\r\n";
    }
    response += "\r\n" + reply.Body;
    socket->write(response);
    socket->disconnectFromHost();
}

SilentTcpServer::SilentTcpServer(QByteArray greeting)
{
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this, greeting] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++m_accepted;
            socket->setParent(this);
            if (!greeting.isEmpty()) {
                socket->write(greeting);
            }
        }
    });
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        ADD_FAILURE() << "silent server cannot listen";
    }
}

ScriptedTcpServer::ScriptedTcpServer(QList<QByteArray> replies) : m_replies(std::move(replies))
{
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            auto next = std::make_shared<qsizetype>(0);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, next] {
                socket->readAll();
                if (*next < m_replies.size()) {
                    socket->write(m_replies[(*next)++]);
                }
                if (*next >= m_replies.size()) {
                    socket->disconnectFromHost();
                }
            });
        }
    });
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        ADD_FAILURE() << "scripted server cannot listen";
    }
}

ScopedTrustedAuthority::ScopedTrustedAuthority(const QSslCertificate& authority)
    : m_saved(QSslConfiguration::defaultConfiguration())
{
    auto configuration = m_saved;
    configuration.addCaCertificate(authority);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

ScopedTrustedAuthority::~ScopedTrustedAuthority() { QSslConfiguration::setDefaultConfiguration(m_saved); }

} // namespace Tollgard::Tests
