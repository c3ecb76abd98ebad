#pragma once

#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestPki.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace Tollgard::Tests {

// A stand-in for an ESXi host's vSphere Web Services endpoint (SOAP 1.1 at
// /sdk over HTTPS), shaped as the public API reference documents it, for the
// calls a console ticket takes: RetrieveServiceContent, Login,
// CreateContainerView, RetrieveProperties, DestroyView, AcquireTicket, Logout.
//
// It insists on what a host insists on: POST to /sdk, a text/xml body, a
// SOAPAction header naming urn:vim25, a well-formed envelope, and after Login
// the session cookie it set (any other call without it draws the
// NotAuthenticated fault). Faults are answered as HTTP 500 with a faultstring.
// Every call is logged in arrival order with its parameters as the server
// read them from the XML.
class FakeVim25Server {
public:
    struct Call {
        QString Method;
        // First-level parameters: element name to text ("_this" and the
        // other references to their value; their type under "name@type").
        QMap<QString, QString> Params;
        // The whole request body as it arrived.
        QByteArray Body;
        bool HadSessionCookie = false;
    };

    explicit FakeVim25Server(const TestIdentity& identity);

    quint16 Port() const { return m_http.Port(); }

    void AddUser(const QString& user, const QString& password) { m_users.insert(user, password); }
    // A virtual machine by its managed-object id and display name, in reply order.
    void AddVm(const QString& moRef, const QString& name) { m_vms.append({moRef, name}); }
    // The ticket reply's "ticket" and "port" elements; none leaves the element out.
    void SetTicket(std::optional<QString> ticket, std::optional<QString> port)
    {
        m_ticket = std::move(ticket);
        m_ticketPort = std::move(port);
    }
    // Answers the method with this fault (HTTP 500) instead.
    void SetFault(const QString& method, const QString& faultString) { m_faults.insert(method, faultString); }
    // Answers the method with these bytes and status instead (an HTML page...).
    void SetRawReply(const QString& method, int status, QByteArray body) { m_raw.insert(method, {status, body}); }
    // Leaves an element out of the service content.
    void OmitFromServiceContent(const QString& element) { m_omitted.insert(element); }

    const QList<Call>& Calls() const { return m_calls; }
    QStringList Methods() const;
    // Requests that broke the protocol (wrong path, header, body), described.
    const QStringList& Problems() const { return m_problems; }
    // Sessions logged in and not logged out.
    int OpenSessions() const { return static_cast<int>(m_sessions.size()); }
    qint64 BytesReceived() const { return m_http.BytesReceived(); }
    int ConnectionsAccepted() const { return m_http.ConnectionsAccepted(); }

    // The references the fake hands out.
    static QString SessionManager() { return QStringLiteral("ha-sessionmgr"); }
    static QString ViewManager() { return QStringLiteral("ha-viewmgr"); }
    static QString RootFolder() { return QStringLiteral("ha-folder-root"); }
    static QString PropertyCollector() { return QStringLiteral("ha-property-collector"); }
    static QString View() { return QStringLiteral("session[52a1]52b7"); }

private:
    ServerReply Handle(const ReceivedRequest& request);
    ServerReply Answer(const Call& call, const QString& cookie);

    LocalHttpServer m_http;
    QHash<QString, QString> m_users;
    QList<QPair<QString, QString>> m_vms;
    std::optional<QString> m_ticket = QStringLiteral("cst-5d7e2");
    std::optional<QString> m_ticketPort = QStringLiteral("443");
    QHash<QString, QString> m_faults;
    QHash<QString, QPair<int, QByteArray>> m_raw;
    QSet<QString> m_omitted;
    QSet<QString> m_sessions;
    QList<Call> m_calls;
    QStringList m_problems;
    int m_sessionCounter = 0;
};

} // namespace Tollgard::Tests
