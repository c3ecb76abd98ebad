#pragma once

#include "tests/support/TestPki.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QSslServer;
class QSslSocket;
class QTcpSocket;

namespace Tollgard::Tests {

// A stand-in for a Proxmox VE node or a Proxmox Backup Server that answers
// over HTTPS and WSS in this process, shaped as the public API documents:
// ticket login at api2/json/access/ticket (form username and password; reply
// data with ticket, CSRFPreventionToken and username), the login ticket read
// from the kind's own cookie (PVEAuthCookie or PBSAuthCookie), API tokens in
// the Authorization header in the kind's own form (PVEAPIToken=user!id=secret
// or PBSAPIToken=user!id:secret), the CSRF token demanded on every write
// under ticket authentication, every reply wrapped in {"data": ...}, 401 for
// a missing or refused authentication. Resources are answered from routes the
// test sets. The console WebSocket (the node's vncwebsocket resource) checks
// the cookie and the console ticket, then runs the test's script.
//
// It runs on the thread that made it: tests drive it by spinning that
// thread's event loop (Async::WaitFor).
class FakeProxmoxServer : public QObject {
    Q_OBJECT
public:
    enum class Kind { Pve, Pbs };

    // One request as read, for the log. Header names are lower-cased.
    struct Request {
        QByteArray Method;
        QByteArray Target; // path and query as sent
        QMap<QByteArray, QByteArray> Headers;
        QByteArray Body;
        QByteArray Path() const { return Target.left(Target.indexOf('?') < 0 ? Target.size() : Target.indexOf('?')); }
        QByteArray Header(const QByteArray& name) const { return Headers.value(name); }
    };

    struct Reply {
        int Status = 200;
        QByteArray Body;                    // sent as it is
        std::chrono::milliseconds Delay{0}; // before the head
        // Sends the body this many bytes at a time, one piece per interval.
        int TrickleBytes = 0;
        std::chrono::milliseconds TrickleInterval{0};
        // A Content-Length other than the body's: a reply cut short.
        std::optional<qsizetype> DeclaredLength;

        static Reply Data(const QByteArray& dataJson) { return Reply{200, "{\"data\":" + dataJson + "}"}; }
    };

    using Route = std::function<Reply(const Request&)>;

    // One console WebSocket as the server sees it.
    class Console {
    public:
        void SendText(const QByteArray& payload, bool final = true);
        void SendBinary(const QByteArray& payload, bool final = true);
        void SendContinuation(const QByteArray& payload, bool final);
        void SendClose(quint16 code = 1000);
        // Ends the connection after what is queued, without a close frame,
        // as a node that goes away does.
        void Disconnect();
        // Writes bytes as they are (frames made by the test).
        void SendRaw(const QByteArray& bytes);
        static QByteArray Frame(int opcode, const QByteArray& payload, bool final = true);

        const QByteArray& Target() const { return m_target; }
        // What is still waiting in the socket's write buffer (for pacing a stream).
        qint64 BytesToWrite() const;
        bool IsOpen() const;
        // Messages the client sent, whole, in order (text and binary).
        QList<QByteArray> Messages;
        QList<bool> MessageIsText;
        // Close frames the client sent.
        int ClientCloseFrames = 0;
        bool Disconnected = false;

    private:
        friend class FakeProxmoxServer;
        QPointer<QTcpSocket> m_socket;
        QByteArray m_target;
        QByteArray m_buffer;
        QByteArray m_message;
        bool m_messageIsText = false;
    };

    // Called for every whole message a console's client sent (after the
    // server logged it) and once when it opens (with an empty message and
    // opened true).
    using ConsoleScript = std::function<void(Console& console, const QByteArray& message, bool opened)>;

    FakeProxmoxServer(Kind kind, const TestIdentity& identity);
    ~FakeProxmoxServer() override;

    quint16 Port() const;
    QString BaseUrl() const; // https://127.0.0.1:port

    // Accounts for ticket login and API tokens (the token text as stored:
    // "user@pam!id=secret" for Proxmox VE, "user@pam!id:secret" for the Backup
    // Server).
    void AddUser(const QString& username, const QString& password);
    void AddApiToken(const QString& token);
    // Tickets issued so far stop being accepted, as after a key rotation.
    void RevokeTickets();
    // A login ticket as if the user had logged in (for clients that bring their own).
    QString IssueTicket(const QString& username);

    // Answers METHOD path (no query); a route for "*" answers every method.
    void SetRoute(const QByteArray& method, const QByteArray& path, Route route);
    void SetRoute(const QByteArray& method, const QByteArray& path, Reply reply);
    // One member of the cluster the server belongs to.
    struct ClusterMember {
        QString Name;
        bool Online = true;
    };
    // Answers the node list and the cluster status as member `local` of this
    // cluster does: every member in the node list, offline ones with their
    // name and status only; the cluster status with the cluster's own entry
    // first and the answering member marked local. A single member is a
    // standalone server, which lists itself alone.
    void SetCluster(const QList<ClusterMember>& members, qsizetype local);

    // Answers the login with this instead (a delay, a broken reply).
    void SetLoginOverride(std::optional<Reply> reply) { m_loginOverride = std::move(reply); }

    // A console ticket that the WebSocket accepts, and the script it runs.
    void AllowConsoleTicket(const QString& ticket) { m_consoleTickets.insert(ticket); }
    void SetConsoleScript(ConsoleScript script) { m_consoleScript = std::move(script); }
    // Bytes sent right behind the 101 reply, in the same write.
    void SetBytesAfterUpgrade(QByteArray bytes) { m_afterUpgrade = std::move(bytes); }

    // Connections stay open between requests unless the client asks to close
    // them, as Proxmox's own proxy does; off, every reply closes its connection.
    void SetKeepAlive(bool keepAlive) { m_keepAlive = keepAlive; }
    // Called with each client connection once its TLS handshake is done.
    void SetHandshakeObserver(std::function<void(const QSslSocket&)> observer)
    {
        m_handshakeObserver = std::move(observer);
    }
    // Presents another certificate from the next handshake on, and closes the
    // connections that are open, as a reinstalled server would.
    void ReplaceIdentity(const TestIdentity& identity);

    const QList<Request>& Requests() const { return m_requests; }
    QList<Request> RequestsTo(const QByteArray& path) const;
    int LoginCount() const { return RequestsTo("/api2/json/access/ticket").size(); }
    // Every byte any client sent after its TLS handshake.
    qint64 BytesReceived() const { return m_bytesReceived; }
    int HandshakesCompleted() const { return m_handshakes; }
    QList<std::shared_ptr<Console>> Consoles() const { return m_consoles; }

    QString CookieName() const;

Q_SIGNALS:
    // A console's connection ended (either side closed it).
    void consoleEnded(const Console* console);

private:
    struct Connection;
    void OnPendingConnection();
    void OnReadyRead(QTcpSocket* socket);
    void HandleRequest(QTcpSocket* socket, const Request& request);
    void Answer(QTcpSocket* socket, const Reply& reply);
    void WriteReply(QTcpSocket* socket, const Reply& reply);
    std::optional<QString> Authenticate(const Request& request, bool& byTicket) const;
    void Upgrade(QTcpSocket* socket, const Request& request);
    void OnConsoleData(const std::shared_ptr<Console>& console);

    Kind m_kind;
    std::unique_ptr<QSslServer> m_server;
    QHash<QString, QString> m_users;
    QSet<QString> m_tokens;
    QHash<QString, QString> m_tickets; // ticket -> CSRF token
    QSet<QString> m_consoleTickets;
    QMap<QByteArray, Route> m_routes; // "METHOD path"
    std::optional<Reply> m_loginOverride;
    ConsoleScript m_consoleScript;
    QByteArray m_afterUpgrade;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QSet<QTcpSocket*> m_closeAfterReply;
    bool m_keepAlive = true;
    QList<std::shared_ptr<Console>> m_consoles;
    qint64 m_bytesReceived = 0;
    int m_handshakes = 0;
    std::function<void(const QSslSocket&)> m_handshakeObserver;
    int m_ticketCounter = 0;
};

} // namespace Tollgard::Tests
