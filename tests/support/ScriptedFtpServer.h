#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <optional>

namespace Tollgard::Tests {

// A plain-FTP peer on a loopback port that answers from a script, for the
// protocol corners real servers do not show (odd replies, passive replies
// that name another host, replies cut short). It runs on the test's thread,
// served while the test waits for the client. One control connection at a
// time; one passive data listener whose port DataPort() gives.
class ScriptedFtpServer : public QObject {
public:
    struct Answer {
        // Raw reply lines, sent with CR LF each (none: say nothing).
        QList<QByteArray> Lines;
        // Sent on the data connection after Lines, which then closes;
        // then AfterData is sent on the control connection.
        std::optional<QByteArray> Data;
        // Reads the data connection to its end (an upload) before AfterData.
        bool ReceiveData = false;
        QList<QByteArray> AfterData;
        // Closes the control connection after this answer.
        bool Close = false;
    };
    using Script = std::function<Answer(const QByteArray& command)>;

    // The greeting is sent raw as well (it may be cut short, or never end);
    // with closeAfterGreeting the connection ends right after it.
    ScriptedFtpServer(QList<QByteArray> greeting, Script script, bool closeAfterGreeting = false);

    int Port() const { return m_control.serverPort(); }
    int DataPort() const { return m_data.serverPort(); }
    // "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)" for the data listener,
    // naming the given address instead of ours.
    QByteArray PassiveReply(const QByteArray& address = "127,0,0,1") const;

    const QList<QByteArray>& Commands() const { return m_commands; }
    const QByteArray& Received() const { return m_received; }
    int DataConnections() const { return m_dataConnections; }

private:
    void OnControlData();
    void Send(const QList<QByteArray>& lines);
    void RunDataPhase(const Answer& answer);

    QTcpServer m_control;
    QTcpServer m_data;
    QList<QByteArray> m_greeting;
    Script m_script;
    bool m_closeAfterGreeting;
    QPointer<QTcpSocket> m_client;
    QPointer<QTcpSocket> m_dataClient;
    QByteArray m_buffer;
    QList<QByteArray> m_commands;
    QByteArray m_received;
    std::optional<Answer> m_pendingData;
    int m_dataConnections = 0;
};

} // namespace Tollgard::Tests
