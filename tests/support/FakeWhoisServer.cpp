#include "tests/support/FakeWhoisServer.h"

#include <QTcpSocket>

namespace Tollgard::Tests {

FakeWhoisServer::FakeWhoisServer(const QHostAddress& address, quint16 port, QByteArray reply, bool closeAfterReply)
    : m_reply(std::move(reply)), m_close(closeAfterReply)
{
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++m_accepted;
            socket->setParent(this);
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                *buffer += socket->readAll();
                const qsizetype end = buffer->indexOf('\n');
                if (end < 0) {
                    return;
                }
                m_queries.append(buffer->left(end + 1));
                buffer->clear();
                socket->write(m_reply);
                if (m_close) {
                    socket->disconnectFromHost();
                }
            });
        }
    });
    m_server.listen(address, port);
}

} // namespace Tollgard::Tests
