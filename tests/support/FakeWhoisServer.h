#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>

namespace Tollgard::Tests {

// A whois server in this process: reads one query line per connection,
// answers with a fixed reply and closes, or keeps the connection open.
class FakeWhoisServer : public QObject {
public:
    FakeWhoisServer(const QHostAddress& address, quint16 port, QByteArray reply, bool closeAfterReply = true);

    bool IsListening() const { return m_server.isListening(); }
    quint16 Port() const { return m_server.serverPort(); }
    // Every query line as received, CR LF included.
    const QList<QByteArray>& Queries() const { return m_queries; }
    int ConnectionsAccepted() const { return m_accepted; }

private:
    QTcpServer m_server;
    QByteArray m_reply;
    bool m_close;
    QList<QByteArray> m_queries;
    int m_accepted = 0;
};

} // namespace Tollgard::Tests
