#include "tests/support/FakeWebMksServer.h"

#include <QSslConfiguration>
#include <QTcpSocket>
#include <QWebSocket>

#include <gtest/gtest.h>

namespace Tollgard::Tests {

FakeWebMksServer::FakeWebMksServer(const TestIdentity& identity, QByteArray expectedPath)
    : m_server(QStringLiteral("fake esxi"), QWebSocketServer::SecureMode), m_expectedPath(std::move(expectedPath))
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(identity.Certificate);
    tls.setPrivateKey(identity.Key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(tls);
    m_server.setSupportedSubprotocols({QStringLiteral("binary")});
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        ADD_FAILURE() << "fake WebMKS server cannot listen: " << m_server.errorString().toStdString();
    }
    connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            const QByteArray path = socket->requestUrl().path(QUrl::FullyEncoded).toLatin1();
            if (path != m_expectedPath || socket->subprotocol() != QLatin1String("binary")) {
                Problems.append(QStringLiteral("console opened at %1 with sub-protocol '%2'")
                                    .arg(QString::fromLatin1(path), socket->subprotocol()));
                socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
                continue;
            }
            ++ConsolesOpened;
            Console = socket;
            connect(socket, &QWebSocket::binaryMessageReceived, this,
                    [this](const QByteArray& message) { Received.append(message); });
            connect(socket, &QWebSocket::textMessageReceived, this,
                    [this](const QString& message) { Received.append(message.toUtf8()); });
            if (m_script) {
                m_script(*socket);
            }
        }
    });
}

FakeWebMksServer::~FakeWebMksServer() = default;

void FakeWebMksServer::RelayTo(quint16 port)
{
    SetScript([port](QWebSocket& console) {
        // Owned by the console's socket, so it goes with it.
        auto* peer = new QTcpSocket(&console);
        QObject::connect(peer, &QTcpSocket::readyRead, &console,
                         [peer, &console] { console.sendBinaryMessage(peer->readAll()); });
        QObject::connect(peer, &QTcpSocket::disconnected, &console, [&console] { console.close(); });
        QObject::connect(&console, &QWebSocket::binaryMessageReceived, peer,
                         [peer](const QByteArray& bytes) { peer->write(bytes); });
        QObject::connect(&console, &QWebSocket::disconnected, peer, [peer] { peer->abort(); });
        peer->connectToHost(QStringLiteral("127.0.0.1"), port);
        // Loopback: the client may speak at once, so be connected first.
        peer->waitForConnected(5000);
    });
}

} // namespace Tollgard::Tests
