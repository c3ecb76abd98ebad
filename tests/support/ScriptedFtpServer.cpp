#include "tests/support/ScriptedFtpServer.h"

#include <QHostAddress>

namespace Tollgard::Tests {

ScriptedFtpServer::ScriptedFtpServer(QList<QByteArray> greeting, Script script, bool closeAfterGreeting)
    : m_greeting(std::move(greeting)), m_script(std::move(script)), m_closeAfterGreeting(closeAfterGreeting)
{
    m_control.listen(QHostAddress::LocalHost);
    m_data.listen(QHostAddress::LocalHost);
    connect(&m_control, &QTcpServer::newConnection, this, [this] {
        m_client = m_control.nextPendingConnection();
        connect(m_client, &QTcpSocket::readyRead, this, [this] { OnControlData(); });
        Send(m_greeting);
        if (m_closeAfterGreeting) {
            m_client->disconnectFromHost();
        }
    });
    connect(&m_data, &QTcpServer::newConnection, this, [this] {
        m_dataClient = m_data.nextPendingConnection();
        ++m_dataConnections;
        connect(m_dataClient, &QTcpSocket::readyRead, this, [this] { m_received += m_dataClient->readAll(); });
        connect(m_dataClient, &QTcpSocket::disconnected, this, [this] {
            if (m_pendingData && m_pendingData->ReceiveData) {
                m_received += m_dataClient->readAll();
                Send(m_pendingData->AfterData);
                m_pendingData.reset();
                m_dataClient = nullptr;
            }
        });
        if (m_pendingData) {
            RunDataPhase(*m_pendingData);
        }
    });
}

QByteArray ScriptedFtpServer::PassiveReply(const QByteArray& address) const
{
    return "227 Entering Passive Mode (" + address + ',' + QByteArray::number(DataPort() / 256) + ',' +
           QByteArray::number(DataPort() % 256) + ')';
}

void ScriptedFtpServer::Send(const QList<QByteArray>& lines)
{
    if (!m_client) {
        return;
    }
    for (const QByteArray& line : lines) {
        m_client->write(line + "\r\n");
    }
    m_client->flush();
}

void ScriptedFtpServer::RunDataPhase(const Answer& answer)
{
    if (!m_dataClient) {
        m_pendingData = answer; // the client connects later
        return;
    }
    if (answer.ReceiveData) {
        m_pendingData = answer;
        return;
    }
    m_dataClient->write(*answer.Data);
    m_dataClient->disconnectFromHost();
    m_dataClient = nullptr;
    m_pendingData.reset();
    Send(answer.AfterData);
}

void ScriptedFtpServer::OnControlData()
{
    m_buffer += m_client->readAll();
    qsizetype end;
    while ((end = m_buffer.indexOf("\r\n")) >= 0) {
        const QByteArray command = m_buffer.left(end);
        m_buffer.remove(0, end + 2);
        m_commands << command;
        const Answer answer = m_script(command);
        Send(answer.Lines);
        if (answer.Data || answer.ReceiveData) {
            RunDataPhase(answer);
        }
        if (answer.Close) {
            m_client->disconnectFromHost();
            return;
        }
    }
}

} // namespace Tollgard::Tests
